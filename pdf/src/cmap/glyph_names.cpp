// Glyph names to Unicode: the table, the first-"." suffix rule and the two
// algorithmic name forms.
#include "cmap/glyph_names.hpp"

#include <algorithm>
#include <cstdint>

#include "cmap/generated_tables.hpp"
#include "core/hex_digit.hpp"

namespace folioscope {

namespace {

std::optional<char32_t> table_lookup(std::string_view name) {
    const auto table = generated::glyph_list_entries();
    const auto at = std::lower_bound(table.begin(), table.end(), name,
                                     [](const GlyphListEntry& entry, std::string_view key) { return entry.name < key; });
    if (at == table.end() || at->name != name) return std::nullopt;
    return at->code_point;
}

bool is_scalar_value(std::uint64_t value) {
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// "uniXXXX": four hex digits after "uni" ("+" and three digits also read);
// bytes after them are not looked at. Private-use F000..F0FF, where symbol
// fonts park their codes, is lowered to 0000..00FF.
std::optional<char32_t> uni_form(std::string_view name) {
    std::string_view digits = name.substr(3, 4);
    if (digits.front() == '+') digits.remove_prefix(1);
    std::uint32_t value = 0;
    for (char c : digits) {
        const int digit = quorvane::hex_digit_value(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (value >= 0xF000 && value <= 0xF0FF) value -= 0xF000;
    if (!is_scalar_value(value)) return std::nullopt;
    return static_cast<char32_t>(value);
}

// "uXXXX[XX]": only hex digits after "u" and an optional "+", any count of
// them; leading zeros never overflow the value.
std::optional<char32_t> u_form(std::string_view name) {
    std::string_view digits = name.substr(1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int digit = quorvane::hex_digit_value(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF) return std::nullopt;
    }
    if (!is_scalar_value(value)) return std::nullopt;
    return static_cast<char32_t>(value);
}

}  // namespace

std::span<const GlyphListEntry> glyph_list() { return generated::glyph_list_entries(); }

std::optional<char32_t> glyph_name_to_unicode(std::string_view name) noexcept {
    if (const auto exact = table_lookup(name)) return exact;
    if (const auto dot = name.find('.'); dot != std::string_view::npos) {
        if (const auto base = table_lookup(name.substr(0, dot))) return base;
    }
    if (name.starts_with("uni")) {
        if (name.size() >= 7) return uni_form(name);
        return std::nullopt;
    }
    if (name.starts_with("u") && name.size() >= 5) return u_form(name);
    return std::nullopt;
}

}  // namespace folioscope

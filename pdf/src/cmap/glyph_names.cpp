// Glyph names to Unicode: the table, the first-"." suffix rule and the two
// algorithmic name forms.
#include "cmap/glyph_names.hpp"

#include <algorithm>
#include <cstdint>

#include "cmap/generated_tables.hpp"
#include "core/hex_digit.hpp"
#include "core/utf8.hpp"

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

constexpr std::size_t uni_group_digits = 4;

// One group of the "uni" form: hexadecimal digits read as a character.
// Private-use F000..F0FF, where symbol fonts park their codes, is lowered to
// 0000..00FF.
std::optional<char32_t> uni_group(std::string_view digits) {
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

// "uniXXXX": the first four hex digits after "uni" ("+" and three digits
// also read).
std::optional<char32_t> uni_form(std::string_view name) {
    std::string_view digits = name.substr(3, uni_group_digits);
    if (digits.front() == '+') digits.remove_prefix(1);
    return uni_group(digits);
}

// "uniXXXXYYYY...": the first group, then every further group of four hex
// digits up to the first that is incomplete, no number or no character.
bool append_uni_form(std::string_view name, std::string& text) {
    const auto first = uni_form(name);
    if (!first) return false;
    quorvane::append_utf8(text, *first);
    for (std::size_t at = 3 + uni_group_digits; at + uni_group_digits <= name.size(); at += uni_group_digits) {
        const auto next = uni_group(name.substr(at, uni_group_digits));
        if (!next) break;
        quorvane::append_utf8(text, *next);
    }
    return true;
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

// The text of a name without "." or "_" rules: a table name, the "uni" form
// with all its groups, the "u" form.
bool append_name_text(std::string_view name, std::string& text) {
    if (const auto exact = table_lookup(name)) {
        quorvane::append_utf8(text, *exact);
        return true;
    }
    if (name.starts_with("uni")) return name.size() >= 7 && append_uni_form(name, text);
    if (name.starts_with("u") && name.size() >= 5) {
        const auto character = u_form(name);
        if (character) quorvane::append_utf8(text, *character);
        return character.has_value();
    }
    return false;
}

// A part that no rule resolves, taken as the one character it is (invalid
// UTF-8 read as U+FFFD, as names are).
bool append_single_character(std::string_view part, std::string& text) {
    const quorvane::Utf8Sequence sequence = quorvane::decode_utf8(part, 0);
    if (sequence.length != part.size()) return false;
    quorvane::append_utf8(text, sequence.valid ? sequence.code : U'\uFFFD');
    return true;
}

// Parts joined by "_": every part must give its text; an empty part (a
// doubled, leading or trailing "_") gives none.
std::optional<std::string> joined_parts_text(std::string_view name) {
    std::string text;
    while (true) {
        const std::size_t split = name.find('_');
        const std::string_view part = name.substr(0, split);
        if (part.empty()) return std::nullopt;
        if (!append_name_text(part, text) && !append_single_character(part, text)) return std::nullopt;
        if (split == std::string_view::npos) return text;
        name.remove_prefix(split + 1);
    }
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

std::optional<std::string> glyph_name_to_text(std::string_view name) {
    std::string text;
    if (const auto exact = table_lookup(name)) {
        quorvane::append_utf8(text, *exact);
        return text;
    }
    const std::string_view cut = name.substr(0, name.find('.'));
    if (cut.empty()) return std::nullopt;
    if (cut.find('_') != std::string_view::npos && !table_lookup(cut)) {
        if (auto joined = joined_parts_text(cut)) return joined;
    }
    if (!append_name_text(cut, text)) return std::nullopt;
    return text;
}

}  // namespace folioscope

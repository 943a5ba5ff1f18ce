// Resolution of entity and character references.
#include <array>
#include <cstring>
#include <string>

#include "core/unicode_text.hpp"
#include "core/xml.hpp"

namespace quorvane::xml {
namespace {

struct PredefinedEntity {
    std::string_view name;
    char value;
};
constexpr std::array<PredefinedEntity, 5> predefined_entities{{
    {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}}};

int digit_value(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

// The code point of "#123" or "#x1F"; none when it is malformed or names a
// character XML cannot hold.
std::optional<char32_t> character_reference(std::string_view name) {
    int base = 10;
    std::string_view digits = name.substr(1);
    if (digits.starts_with('x')) {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    std::uint32_t code = 0;
    for (char c : digits) {
        int d = digit_value(c, base);
        if (d < 0) return std::nullopt;
        code = code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
        if (code > 0x10FFFF) return std::nullopt;
    }
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(code);
}

std::optional<char> predefined_entity(std::string_view name) {
    for (const PredefinedEntity& entity : predefined_entities) {
        if (entity.name == name) return entity.value;
    }
    return std::nullopt;
}

XmlError reference_error(std::string message, std::size_t at) {
    message += " at position ";
    message += std::to_string(at);
    return XmlError{std::move(message), at};
}

}  // namespace

std::optional<char32_t> reference_code_point(std::string_view name) {
    if (name.starts_with('#')) return character_reference(name);
    if (std::optional<char> value = predefined_entity(name)) return static_cast<char32_t>(*value);
    return std::nullopt;
}

std::expected<void, XmlError> append_unescaped(std::string_view raw, std::string& out) {
    std::size_t i = 0;
    while (i < raw.size()) {
        std::size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(i));
            break;
        }
        out.append(raw.substr(i, amp - i));
        std::size_t semicolon = raw.find(';', amp + 1);
        if (semicolon == std::string_view::npos)
            return std::unexpected(reference_error("unterminated entity reference", amp));
        std::string_view name = raw.substr(amp + 1, semicolon - amp - 1);
        i = semicolon + 1;
        if (std::optional<char32_t> code = reference_code_point(name)) {
            append_utf8(out, *code);
            continue;
        }
        if (name.starts_with('#'))
            return std::unexpected(reference_error("invalid character reference '&" + std::string(name) + ";'", amp));
        return std::unexpected(reference_error("unknown entity '&" + std::string(name.substr(0, 32)) + ";'", amp));
    }
    return {};
}

std::expected<std::string, XmlError> unescape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    if (auto done = append_unescaped(raw, out); !done) return std::unexpected(std::move(done.error()));
    return out;
}

}  // namespace quorvane::xml

#include "core/file_format.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvane {

namespace {

struct FormatName {
    std::string_view bare;  // the name without its "."
    std::string_view python;
};

// In enumeration order; the first match wins.
constexpr std::array<FormatName, 5> kFormatNames = {{
    {"docx", ".docx"},
    {"xlsx", ".xlsx"},
    {"csv", ".csv"},
    {"pptx", ".pptx"},
    {"pdf", ".pdf"},
}};

const std::uint8_t* bytes_of(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Drops leading and trailing characters with the Unicode White_Space property.
// A malformed byte sequence counts as a character that is not white space.
std::string_view trim_white_space(std::string_view text) {
    const auto* bytes = bytes_of(text);
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ascii_case_insensitive(std::string_view text, std::string_view lower_name) {
    if (text.size() != lower_name.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ascii_lower(text[i]) != lower_name[i]) return false;
    }
    return true;
}

}  // namespace

std::string_view format_python_name(FileFormat format) {
    return kFormatNames[static_cast<std::size_t>(format)].python;
}

std::optional<FileFormat> format_from_name(std::string_view name) {
    std::string_view text = trim_white_space(name);
    if (text.starts_with('.')) text.remove_prefix(1);
    for (std::size_t i = 0; i < kFormatNames.size(); ++i) {
        if (equals_ascii_case_insensitive(text, kFormatNames[i].bare)) {
            return static_cast<FileFormat>(i);
        }
    }
    return std::nullopt;
}

}  // namespace quorvane

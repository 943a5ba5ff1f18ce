#include "core/unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>

namespace quorvane {

namespace {

const std::uint8_t* bytes_of(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// A decoded character of the text that is white space; a malformed sequence
// (negative) is not.
bool is_white_space_at(UChar32 c) { return c >= 0 && is_unicode_white_space(static_cast<char32_t>(c)); }

// Offset just past the white space that starts at `start`.
std::int32_t skip_white_space(std::string_view text, std::int32_t start) {
    const auto* bytes = bytes_of(text);
    const auto length = static_cast<std::int32_t>(text.size());
    while (start < length) {
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!is_white_space_at(c)) break;
        start = next;
    }
    return start;
}

// ASCII other than white space and control characters.
bool is_plain_ascii(char byte) { return byte > 0x20 && byte < 0x7F; }

}  // namespace

bool is_white_space_beyond_ascii(char32_t code) { return u_isUWhiteSpace(static_cast<UChar32>(code)); }

// Most text starts and ends with a plain ASCII character and has nothing to
// trim; only the rest walks the characters.
std::string_view trim(std::string_view text) {
    if (text.empty() || (is_plain_ascii(text.front()) && is_plain_ascii(text.back()))) return text;
    return trim_end(trim_start(text));
}

std::string_view trim_start(std::string_view text) {
    return text.substr(static_cast<std::size_t>(skip_white_space(text, 0)));
}

std::string_view trim_end(std::string_view text) {
    const auto* bytes = bytes_of(text);
    std::int32_t end = static_cast<std::int32_t>(text.size());
    while (end > 0) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, 0, previous, c);
        if (!is_white_space_at(c)) break;
        end = previous;
    }
    return text.substr(0, static_cast<std::size_t>(end));
}

std::vector<std::string_view> unicode_words(std::string_view text) {
    std::vector<std::string_view> words;
    for_each_unicode_word(text, [&](std::string_view word) {
        words.push_back(word);
        return true;
    });
    return words;
}

std::string_view first_unicode_word(std::string_view text) {
    std::string_view first;
    for_each_unicode_word(text, [&](std::string_view word) {
        first = word;
        return false;
    });
    return first;
}

}  // namespace quorvane

#pragma once
// Small Unicode helpers on UTF-8 text shared by the readers, the writers and
// the module boundary.
#include <string>
#include <string_view>

#include "core/utf8.hpp"

namespace quorvane {

// True for characters with the Unicode White_Space property. ASCII (tab to
// carriage return, and space) is answered inline, as most text is ASCII; the
// rest asks ICU.
bool is_white_space_beyond_ascii(char32_t code);
inline bool is_unicode_white_space(char32_t code) {
    if (code < 0x80) return code == U' ' || (code >= U'\t' && code <= U'\r');
    return is_white_space_beyond_ascii(code);
}

// The one digit test: "0" to "9".
inline bool is_ascii_digit(char32_t code) { return code >= U'0' && code <= U'9'; }

// `text` without White_Space characters at either end, at its start only, or
// at its end only (views into it). A malformed byte sequence counts as a
// character that is not white space.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// True when `text` holds nothing but white space.
inline bool is_unicode_blank(std::string_view text) { return trim(text).empty(); }

// The first word of `text` (words are separated by white space); empty when
// there is none.
std::string_view first_unicode_word(std::string_view text);

}  // namespace quorvane

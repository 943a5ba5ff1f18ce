#pragma once
// Small Unicode helpers on UTF-8 text shared by the readers, the writers and
// the module boundary.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// True when `text` is not empty and holds only "0" to "9". A caller that
// takes the empty text for digits too asks for it apart.
inline bool is_ascii_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!is_ascii_digit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// `text` without White_Space characters at either end, at its start only, or
// at its end only (views into it). A malformed byte sequence counts as a
// character that is not white space.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// True when `text` holds nothing but white space.
inline bool is_unicode_blank(std::string_view text) { return trim(text).empty(); }

// The one word splitter: calls `on_word(word)` with each maximal run of
// characters that are not White_Space, in order, as views into `text`, until
// it returns false. A malformed byte sequence counts as a character that is
// not white space.
template <class OnWord>
void for_each_unicode_word(std::string_view text, OnWord on_word) {
    std::size_t start = 0;
    bool in_word = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t at = pos;
        const bool space = is_unicode_white_space(next_code_point(text, pos));
        if (space && in_word && !on_word(text.substr(start, at - start))) return;
        if (!space && !in_word) start = at;
        in_word = !space;
    }
    if (in_word) on_word(text.substr(start));
}

// The words of `text` in order, as views into it.
std::vector<std::string_view> unicode_words(std::string_view text);

// The first word of `text`; empty when there is none.
std::string_view first_unicode_word(std::string_view text);

}  // namespace quorvane

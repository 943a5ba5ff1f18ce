#pragma once
// Classes of characters and scripts. ASCII is answered inline, the rest by
// the Unicode properties.
#include <algorithm>
#include <cstddef>
#include <string_view>

#include "core/unicode_text.hpp"

namespace folioscope {

using quorvane::is_ascii_digit;

// White_Space (ASCII answered inline).
inline bool is_white_space_char(char32_t c) { return quorvane::is_unicode_white_space(c); }
inline bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool is_letter_char(char32_t c);   // Alphabetic
bool is_upper_char(char32_t c);    // Uppercase
bool is_lower_char(char32_t c);    // Lowercase
bool is_numeric_char(char32_t c);  // general categories Nd, Nl, No
inline bool is_alphanumeric_char(char32_t c) { return is_letter_char(c) || is_numeric_char(c); }

// True when some character of `text` is a letter.
bool contains_letter(std::string_view text);
// True when some character of `text` is a letter or a digit (ASCII answered
// inline).
bool contains_letter_or_digit(std::string_view text);

// The right-to-left scripts: Hebrew to NKo and their supplements
// (U+0590 to U+08FF) and the Hebrew and Arabic presentation forms (U+FB1D to
// U+FEFF). The blocks lie between U+0590 and U+FEFF, so most text is told
// apart by the first comparison.
bool is_in_right_to_left_block(char32_t c);
inline bool is_right_to_left_char(char32_t c) { return c >= 0x0590 && c <= 0xFEFF && is_in_right_to_left_block(c); }

// Chinese, Japanese and Korean: Hangul Jamo and syllables, CJK symbols,
// kana, ideographs and the half- and full-width forms. The blocks start at
// U+1100.
bool is_in_cjk_block(char32_t c);
inline bool is_cjk_char(char32_t c) { return c >= 0x1100 && is_in_cjk_block(c); }

// The ideographs of the CJK blocks (the unified ideographs, extension A and
// the compatibility ideographs): characters that stand for a word or part of
// one, where kana, Hangul and symbols spell or mark.
inline bool is_ideograph_char(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Box drawing and block elements (U+2500 to U+259F): rules, frames and bars
// that a page draws with characters, such as the grid of a register set as
// rows of text or the bars of a chart printed as text. They are neither
// letters nor the signs a wrongly decoded font makes.
inline bool is_drawing_char(char32_t c) { return c >= 0x2500 && c <= 0x259F; }

// A character that counts for left to right when a text's direction is
// counted: a letter of a script that is not right-to-left, or any character
// of the CJK blocks (their letters, kana and symbols read left to right on a
// page too).
inline bool counts_left_to_right(char32_t c) {
    if (c < 0x80) return is_ascii_letter(c);
    return is_cjk_char(c) || (!is_right_to_left_char(c) && is_letter_char(c));
}

// In UTF-8 every character of the right-to-left blocks starts with one of the
// bytes D6 to DF (U+0590 to U+07FF), E0 (U+0800 to U+0FFF) or EF (U+F000 to
// U+FFFF), so a text without them holds none.
inline bool may_hold_right_to_left(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0xD6 && byte <= 0xE0) || byte == 0xEF;
    });
}

// The count behind "reads right to left": the right-to-left letters of some
// texts against the letters that read left to right. Chinese, Japanese and
// Korean text reads left to right on a page and counts on that side: a line
// of CJK text with one stray Hebrew or Arabic character (often a misread
// glyph) must not be turned around.
struct DirectionCount {
    std::size_t right_to_left = 0;
    std::size_t left_to_right = 0;

    void add(std::string_view text);
    // Most of the letters counted are right-to-left ones.
    bool reads_right_to_left() const { return right_to_left > 0 && right_to_left > left_to_right; }
};

// Whether a line, a cell, a column or a heading made of `texts` (a range of
// items; `text_of` gives each one's text) reads right to left: the one test
// of every stage.
template <class Range, class TextOf>
bool reads_right_to_left(const Range& texts, TextOf text_of) {
    if (std::none_of(std::begin(texts), std::end(texts), [&](const auto& t) { return may_hold_right_to_left(text_of(t)); }))
        return false;
    DirectionCount count;
    for (const auto& t : texts) count.add(text_of(t));
    return count.reads_right_to_left();
}

// Whether `text` holds a right-to-left character.
bool holds_right_to_left(std::string_view text);

}  // namespace folioscope

/*
 * Sorts code points by script and letter class, and uses those classes to find letters, digits and
 * right-to-left characters in UTF-8 text. Block tables decide the script; outside ASCII, ICU's
 * properties decide letters, case and numbers. The text loops have no step of their own, because
 * the decoder moves the position past each character it reads. Only DirectionCount keeps state:
 * its counts grow with every add, so one object can sum several texts.
 */
#include "text/char_classes.hpp"

#include <unicode/uchar.h>

#include <array>
#include <utility>

namespace folioscope {

namespace {

using Block = std::pair<char32_t, char32_t>;

// In ascending order: the first block's start and the last one's end bound
// the quick tests of the header.
constexpr std::array<Block, 11> kRightToLeftBlocks{{{0x0590, 0x05FF}, {0x0600, 0x06FF}, {0x0700, 0x074F},
                                                    {0x0750, 0x077F}, {0x0780, 0x07FF}, {0x0800, 0x083F},
                                                    {0x0840, 0x085F}, {0x08A0, 0x08FF}, {0xFB1D, 0xFB4F},
                                                    {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}}};
// is_cjk_char rejects everything below U+1100 before it looks here, so a block that starts lower
// would need that bound lowered too.
constexpr std::array<Block, 9> kCjkBlocks{{{0x1100, 0x11FF}, {0x3000, 0x303F}, {0x3040, 0x309F},
                                           {0x30A0, 0x30FF}, {0x3130, 0x318F}, {0x4E00, 0x9FFF},
                                           {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFF00, 0xFFEF}}};

// Both ends of a block are inclusive, and a gap between blocks gives false: U+0860 falls between
// 0x085F and 0x08A0.
template <std::size_t N>
bool in_blocks(char32_t c, const std::array<Block, N>& blocks) {
    for (const Block& block : blocks)
        if (c >= block.first && c <= block.second) return true;
    return false;
}

bool is_ascii_upper(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_lower(char32_t c) { return c >= 'a' && c <= 'z'; }

}  // namespace

bool is_in_right_to_left_block(char32_t c) { return in_blocks(c, kRightToLeftBlocks); }
bool is_in_cjk_block(char32_t c) { return in_blocks(c, kCjkBlocks); }

// In ASCII the Unicode properties hold for the letters A to Z (upper case)
// and a to z (lower case) only.
bool is_letter_char(char32_t c) {
    if (c < 0x80) return is_ascii_letter(c);
    return u_isUAlphabetic(static_cast<UChar32>(c));
}
bool is_upper_char(char32_t c) { return c < 0x80 ? is_ascii_upper(c) : u_isUUppercase(static_cast<UChar32>(c)); }
bool is_lower_char(char32_t c) { return c < 0x80 ? is_ascii_lower(c) : u_isULowercase(static_cast<UChar32>(c)); }

// Goes by general category, so a Roman numeral sign such as U+2167 or a fraction such as U+00BD
// counts as well as decimal digits.
bool is_numeric_char(char32_t c) {
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool contains_letter(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (is_letter_char(quorvane::next_code_point(text, pos))) return true;
    }
    return false;
}

bool contains_letter_or_digit(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // A byte below 0x80 is a whole character in UTF-8, so it needs no decoding; otherwise the
        // decoder must start with `at` still on the lead byte.
        if (byte < 0x80) {
            ++at;
            if (is_ascii_digit(byte) || is_ascii_letter(byte)) return true;
            continue;
        }
        if (is_alphanumeric_char(quorvane::next_code_point(text, at))) return true;
    }
    return false;
}

void DirectionCount::add(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = quorvane::next_code_point(text, pos);
        // Any character of a right-to-left block counts, marks and digits included, while ASCII
        // digits, spaces and punctuation count for neither side.
        if (is_right_to_left_char(c)) {
            ++right_to_left;
        } else if (counts_left_to_right(c)) {
            ++left_to_right;
        }
    }
}

bool holds_right_to_left(std::string_view text) {
    // A cheap byte test that can only rule text out: E0 also starts Devanagari characters, so a
    // hit still has to be decoded.
    if (!may_hold_right_to_left(text)) return false;
    for (std::size_t pos = 0; pos < text.size();) {
        if (is_right_to_left_char(quorvane::next_code_point(text, pos))) return true;
    }
    return false;
}

}  // namespace folioscope

/*
 * Checks the white-space classifier, trimming, word splitting and the digit test, mostly through
 * tables of input and expected output. The first test compares the classifier with ICU itself,
 * while the later ones hold literal expectations. Bytes are often written as escapes, so that
 * malformed UTF-8 can stand in the tables too.
 */
#include "core/unicode_text.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvane {
namespace {

TEST(UnicodeWhiteSpace, AnswersAsIcuOnAsciiAndBeyond) {
    // ASCII is answered without ICU; the answers must stay ICU's.
    for (char32_t c = 0; c < 0x300; ++c) {
        EXPECT_EQ(is_unicode_white_space(c), static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c))))
            << static_cast<std::uint32_t>(c);
    }
    // The list takes in three real white-space characters, the last valid code point and two
    // values beyond it. 0xFFFFFFFF becomes -1 in the cast to ICU's signed type, so out-of-range
    // input must be answered "no" in both rather than index past a table.
    for (char32_t c : {U'\u2003', U'\u3000', U'\u2028', U'\U0010FFFF', char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        EXPECT_EQ(is_unicode_white_space(c), static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c))))
            << static_cast<std::uint32_t>(c);
    }
}

TEST(UnicodeWhiteSpace, TrimsAndSplitsOnEveryKindOfWhiteSpace) {
    struct Case {
        // Trimming keeps inner white space, so the last two columns differ: "  a b  " trims to "a
        // b", but its first word is "a".
        std::string_view text, trimmed, first_word;
    };
    const Case cases[] = {
        {" \t\r\n\v\f", "", ""},
        {"  a b  ", "a b", "a"},
        {"\u00A0\u3000word\u2003next\u0085", "word\u2003next", "word"},
        {"\x1F" "a\x1F", "\x1F" "a\x1F", "\x1F" "a\x1F"},  // unit separator is no white space
        {"\xC2", "\xC2", "\xC2"},                          // broken UTF-8 stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim(c.text), c.trimmed) << c.text;
        EXPECT_EQ(first_unicode_word(c.text), c.first_word) << c.text;
    }
}

TEST(UnicodeWords, SplitAtEveryWhiteSpaceAndOnlyThere) {
    using Words = std::vector<std::string_view>;
    struct Case {
        std::string_view text;
        Words words;
    };
    // Leading, trailing and repeated separators must not yield empty words: "  a  b\tc\n" gives
    // just three.
    const Case cases[] = {
        {"", {}},
        {" \t\r\n", {}},
        {"one", {"one"}},
        {"  a  b\tc\n", {"a", "b", "c"}},
        {"a\u00A0b\u3000c\u2003d\u0085e", {"a", "b", "c", "d", "e"}},
        {"a\u200Bb\x1F" "c", {"a\u200Bb\x1F" "c"}},        // zero width space, unit separator: no white space
        {"\xC2 \xE2\x80" "a \xC2\xA0", {"\xC2", "\xE2\x80" "a"}},  // broken sequences are word characters
    };
    for (const auto& c : cases) EXPECT_EQ(unicode_words(c.text), c.words) << c.text;
}

TEST(UnicodeWords, StopsWhenTheCallerHasEnough) {
    std::vector<std::string_view> seen;
    // The callback's return value says whether to go on. After "a" the size is 1 and it returns
    // true, after "b" it is 2 and it returns false, so "c" is not delivered.
    for_each_unicode_word("a b c", [&](std::string_view word) {
        seen.push_back(word);
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (std::vector<std::string_view>{"a", "b"}));
}

TEST(AsciiDigits, OnlyNonEmptyRunsOfZeroToNine) {
    struct Case {
        std::string_view text;
        bool digits;
    };
    // The NUL row passes its length of 3 explicitly. Built from the literal alone, the view would
    // end at the NUL and hold only "1", which counts as digits.
    const Case cases[] = {
        {"", false},
        {"0", true},
        {"0123456789", true},
        {"12a", false},
        {" 12", false},
        {"-1", false},
        {"1.5", false},
        {"/:", false},                           // the bytes on either side of the digits
        {"\xD9\xA1\xD9\xA2", false},            // Arabic-Indic digits
        {"\xEF\xBC\x91", false},                 // full-width one
        {std::string_view("1\0" "2", 3), false},  // a NUL inside
    };
    for (const auto& c : cases) EXPECT_EQ(is_ascii_digits(c.text), c.digits) << c.text;
}

}  // namespace
}  // namespace quorvane

#include "layout/text_measures.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/unicode_text.hpp"

namespace folioscope {
namespace {

TEST(CharClasses, AgreeWithTheUnicodePropertiesOnEveryAsciiCharacterAndBeyond) {
    // ASCII is answered without ICU; the answers must be ICU's.
    for (char32_t c = 0; c < 0x300; ++c) {
        const auto code = static_cast<UChar32>(c);
        EXPECT_EQ(is_white_space_char(c), static_cast<bool>(u_isUWhiteSpace(code))) << static_cast<std::uint32_t>(c);
        EXPECT_EQ(is_letter_char(c), static_cast<bool>(u_isUAlphabetic(code))) << static_cast<std::uint32_t>(c);
        EXPECT_EQ(is_upper_char(c), static_cast<bool>(u_isUUppercase(code))) << static_cast<std::uint32_t>(c);
        EXPECT_EQ(is_lower_char(c), static_cast<bool>(u_isULowercase(code))) << static_cast<std::uint32_t>(c);
    }
    for (char32_t c : {U'\u2003', U'\u3000', U'\u00A0', U'\u0085', U'\U0010FFFF', char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        EXPECT_EQ(is_white_space_char(c), static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c)))) << static_cast<std::uint32_t>(c);
    }
}

// The sorting shortcuts must leave every range as std::stable_sort would,
// NaN keys (under which `<` orders nothing) and ties included.
TEST(SortShortcuts, LeaveWhatTheStableSortLeaves) {
    const float nan = std::nanf("");
    const std::vector<std::vector<float>> cases = {
        {}, {3}, {1, 2, 2, 5}, {5, 1, 4}, {1, nan, 0, 0}, {nan, 2, 1}, {2, 2, -0.0f, 0.0f, 1},
    };
    for (const auto& keys : cases) {
        // Sorting positions by key shows the order ties and NaNs end in.
        std::vector<std::size_t> expected(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) expected[i] = i;
        auto got = expected;
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        sort_stably_by(got.begin(), got.end(), [&](std::size_t i) { return keys[i]; });
        EXPECT_EQ(got, expected) << keys.size();

        std::vector<float> total(keys.begin(), keys.end());
        std::vector<float> stable = total;
        sort_total(total);
        std::stable_sort(stable.begin(), stable.end(), total_less);
        for (std::size_t i = 0; i < total.size(); ++i) EXPECT_EQ(total_order_key(total[i]), total_order_key(stable[i]));
    }
}

TEST(TrimText, TrimsUnicodeWhiteSpaceWhateverCharactersEndTheText) {
    // Ends of every kind: each ASCII byte, white space and other characters
    // beyond ASCII, and a malformed byte.
    std::vector<std::string> ends;
    for (int c = 0; c < 0x80; ++c) ends.emplace_back(1, static_cast<char>(c));
    for (const char* other : {"\u00A0", "\u0085", "\u3000", "\u2003", "\u200B", "\u00E9", "\xFF"}) ends.emplace_back(other);
    for (const auto& front : ends) {
        for (const auto& back : ends) {
            for (const std::string middle : {"", "a b", " "}) {
                const std::string text = front + middle + back;
                EXPECT_EQ(trim(text), quorvane::trim(text)) << text;
            }
        }
    }
    EXPECT_EQ(trim("\u00A0 word\t\u3000"), "word");
    EXPECT_EQ(trim("\x01word\x7F"), "\x01word\x7F");
    EXPECT_EQ(trim(" \t\n"), "");
}

}  // namespace
}  // namespace folioscope

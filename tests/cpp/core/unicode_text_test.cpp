#include "core/unicode_text.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <string_view>

namespace quorvane {
namespace {

TEST(UnicodeWhiteSpace, AnswersAsIcuOnAsciiAndBeyond) {
    // ASCII is answered without ICU; the answers must stay ICU's.
    for (char32_t c = 0; c < 0x300; ++c) {
        EXPECT_EQ(is_unicode_white_space(c), static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c))))
            << static_cast<std::uint32_t>(c);
    }
    for (char32_t c : {U'\u2003', U'\u3000', U'\u2028', U'\U0010FFFF', char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        EXPECT_EQ(is_unicode_white_space(c), static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c))))
            << static_cast<std::uint32_t>(c);
    }
}

TEST(UnicodeWhiteSpace, TrimsAndSplitsOnEveryKindOfWhiteSpace) {
    struct Case {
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

}  // namespace
}  // namespace quorvane

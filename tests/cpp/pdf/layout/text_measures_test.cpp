#include "pdf/layout/text_measures.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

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

}  // namespace
}  // namespace folioscope

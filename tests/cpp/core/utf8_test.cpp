/*
 * Checks the UTF-8 decoder, the validity tests and the encoder. The decoder reports a length for
 * malformed input as well as for valid input, and the last test uses that length to walk a buffer
 * from one code point to the next.
 */
#include "core/utf8.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(Utf8, DecodesCodePointsAndMeasuresMalformedSequences) {
    struct Case {
        std::string_view text;
        char32_t code;
        // For malformed input this is the number of bytes that could still have begun a valid
        // sequence, and at least 1. F0 9F 98 before "A" gives 3, but E0 9F gives 1, since 9F is
        // already out of range after E0.
        std::size_t length;
        bool valid;
    };
    for (const Case& c : {
             Case{"A", U'A', 1, true},
             Case{"\xC3\xA9", U'\u00E9', 2, true},
             Case{"\xE2\x82\xAC", U'\u20AC', 3, true},
             Case{"\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
             Case{"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
             Case{"\xC0\x80", 0, 1, false},          // overlong lead
             Case{"\xE0\x9F\x80", 0, 1, false},      // overlong three-byte form
             Case{"\xED\xA0\x80", 0, 1, false},      // surrogate
             Case{"\xF4\x90\x80\x80", 0, 1, false},  // above U+10FFFF
             Case{"\xE2\x82", 0, 2, false},          // cut short: the valid prefix
             Case{"\xF0\x9F\x98" "A", 0, 3, false},
             Case{"\x80", 0, 1, false},
         }) {
        Utf8Sequence sequence = decode_utf8(c.text, 0);
        EXPECT_EQ(sequence.valid, c.valid) << c.text;
        EXPECT_EQ(sequence.length, c.length) << c.text;
        if (c.valid) {
            EXPECT_EQ(sequence.code, c.code) << c.text;
        }
    }
}

TEST(Utf8, ValidPrefixAndRoundTripThroughTheEncoder) {
    // The ASCII part is 30 bytes and C3 A9 adds two, so the valid prefix ends at 32, just before
    // FF.
    EXPECT_EQ(utf8_valid_prefix("plain ascii longer than eight \xC3\xA9\xFF tail"), 32u);
    EXPECT_TRUE(is_ascii("eight or more ascii bytes"));
    EXPECT_FALSE(is_ascii("eight or more \xC3\xA9"));
    std::string encoded;
    // One code point for each encoded length, from one to four bytes, ten bytes in all.
    for (char32_t code : {U'\x7F', U'\u07FF', U'\uFFFD', U'\U00010000'}) append_utf8(encoded, code);
    // The loop below does not look at the valid flag, so the encoding has to be known good before
    // it runs.
    ASSERT_TRUE(is_valid_utf8(encoded));
    std::size_t pos = 0;
    std::u32string decoded;
    while (pos < encoded.size()) {
        Utf8Sequence sequence = decode_utf8(encoded, pos);
        decoded.push_back(sequence.code);
        pos += sequence.length;
    }
    EXPECT_EQ(decoded, U"\x7F\u07FF\uFFFD\U00010000");
}

}  // namespace
}  // namespace quorvane

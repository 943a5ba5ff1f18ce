/*
 * Checks UTF-16 to UTF-8 conversion by two routes that must agree: whole byte strings in either
 * byte order, and a decoder fed one unit at a time. Surrogates without a partner turn into U+FFFD
 * on both routes.
 */
#include "core/utf16.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

const std::string replacement = "\xEF\xBF\xBD";

TEST(Utf16, JoinsPairsAndReplacesLoneSurrogates) {
    struct Case {
        const char* label;
        std::u16string units;
        std::string expected;
    };
    // A pair joins as 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00): D83D DE00 gives 0x10000
    // + 0xF400 + 0x200 = U+1F600, four bytes in UTF-8.
    const Case cases[] = {
        {"plain units", u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC"},
        {"a pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"the last pair", {0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
        {"a lone high one before a letter", {0xD83D, u'A'}, replacement + "A"},
        {"a lone low one", {u'A', 0xDE00, u'B'}, "A" + replacement + "B"},
        {"a high one at the end", {u'A', 0xD83D}, "A" + replacement},
        {"two high ones, then a low one", {0xD83D, 0xD83D, 0xDE00}, replacement + "\xF0\x9F\x98\x80"},
        {"a low one before a high one", {0xDE00, 0xD83D}, replacement + replacement},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases) {
        std::string big, little, by_unit;
        // The same units are laid out in both byte orders: 0xD83D becomes D8 3D in big and 3D D8
        // in little.
        for (char16_t unit : c.units) {
            big += static_cast<char>(unit >> 8);
            big += static_cast<char>(unit & 0xFF);
            little += static_cast<char>(unit & 0xFF);
            little += static_cast<char>(unit >> 8);
        }
        Utf16Decoder decoder;
        for (char16_t unit : c.units) decoder.append(unit, by_unit);
        // A high surrogate has to be held until the next unit is known. Without finish, the one at
        // the end of {A, D83D} would leave no replacement.
        decoder.finish(by_unit);
        EXPECT_EQ(utf16_to_utf8(big, ByteOrder::Big), c.expected) << c.label;
        EXPECT_EQ(utf16_to_utf8(little, ByteOrder::Little), c.expected) << c.label;
        EXPECT_EQ(by_unit, c.expected) << c.label;
    }
}

TEST(Utf16, LeavesALastOddByteUnread) {
    // The lengths are explicit because the literals contain NUL bytes, at which a plain conversion
    // would stop.
    EXPECT_EQ(utf16_to_utf8(std::string_view("\0A\0", 3), ByteOrder::Big), "A");
    EXPECT_EQ(utf16_to_utf8(std::string_view("A\0B", 3), ByteOrder::Little), "A");
    // A high surrogate cut short by the odd byte still has no partner.
    EXPECT_EQ(utf16_to_utf8(std::string_view("\xD8\x3D\xDE", 3), ByteOrder::Big), replacement);
}

}  // namespace
}  // namespace quorvane

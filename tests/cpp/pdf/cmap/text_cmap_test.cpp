#include "cmap/text_cmap.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cmap_views.hpp"

namespace folioscope {
namespace {

using testing_cmaps::cids_of;
using testing_cmaps::looked_up;

std::optional<ToUnicodeMap> parse(std::string_view text) { return parse_tounicode_cmap(text, std::nullopt); }

TEST(ParseHex, NumbersByTheOneRule) {
    EXPECT_EQ(parse_hex_u16("0041"), 0x41);
    EXPECT_EQ(parse_hex_u16(" +00000041\n"), 0x41);  // leading zeros do not count against the width
    EXPECT_EQ(parse_hex_u16("ffff"), 0xFFFF);
    EXPECT_EQ(parse_hex_u16("\xE3\x80\x80" "41"), 0x41);  // U+3000 is white space
    for (const char* bad : {"", "+", "-41", "10000", "4 1", "0x41", "41g", "\xC3\xA9"}) {
        EXPECT_FALSE(parse_hex_u16(bad)) << bad;
    }
}

TEST(ParseHex, Utf16TextGroups) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"0041", "A"},
        {"00410042", "AB"},
        {"0041004", "A"},            // a short last group is ignored
        {"+041", "A"},
        {"0041 0042", "A"},          // groups are cut from the start: " 004" holds a space
        {"D835DC00", "\xF0\x9D\x90\x80"},  // a surrogate pair is one character
        {"D835", "\xEF\xBF\xBD"},      // a lone surrogate is U+FFFD
        {"D835zzzzDC00", "\xF0\x9D\x90\x80"},  // a group that is no number does not part a pair
        {"D835D835DC00", "\xEF\xBF\xBD\xF0\x9D\x90\x80"},  // a high surrogate without its low one
        {"DC000041", "\xEF\xBF\xBD" "A"},
        {"004", std::nullopt},
        {"", std::nullopt},
        {"zzzz0041", "A"},
        {"0000", std::string(1, '\0')},
    };
    for (const auto& [token, expected] : cases) EXPECT_EQ(parse_hex_utf16_text(token), expected) << token;
}

TEST(ParseToUnicodeCmap, CodeWidthFromCodeSpaceAndSourceTokens) {
    const struct {
        const char* text;
        int width;
    } cases[] = {
        {"begincodespacerange <00> <FF> endcodespacerange beginbfchar <41> <0042> endbfchar", 1},
        {"begincodespacerange <0000> <FFFF> endcodespacerange beginbfchar <41> <0042> endbfchar", 1},
        {"begincodespacerange <0000> <FFFF> endcodespacerange beginbfchar <0041> <0042> endbfchar", 2},
        {"beginbfchar <0041> <0042> endbfchar", 2},
        {"beginbfchar <41> <0042> endbfchar", 1},
        {"begincodespacerange <000000> <FFFFFF> endcodespacerange beginbfchar <41> <0042> endbfchar", 3},
        {"begincodespacerange <0000> <<00> endcodespacerange beginbfchar <0041> <0042> endbfchar", 1},
    };
    for (const auto& c : cases) {
        const auto map = parse(c.text);
        ASSERT_TRUE(map) << c.text;
        EXPECT_EQ(map->code_width, c.width) << c.text;
        EXPECT_EQ(looked_up(*map, 0x41), "B") << c.text;
    }
}

TEST(ParseToUnicodeCmap, RangesAndArrays) {
    const auto map = parse(
        "beginbfrange\n"
        "<0000> <0002> [<0041> <> <0043> <0044>]\n"
        "<0005> <0003> [<0041> <0042>]\n"
        "<0010> <0012> <00000061>\n"
        "<0020> <0021> <D835DC00>\n"
        "<0030> <0031> <00660069>\n"
        "endbfrange");
    ASSERT_TRUE(map);
    EXPECT_EQ(looked_up(*map, 0), "A");
    EXPECT_EQ(looked_up(*map, 1), "<none>");
    EXPECT_EQ(looked_up(*map, 2), "C");
    EXPECT_EQ(looked_up(*map, 3), "<none>");  // <0044> has no code left
    EXPECT_EQ(looked_up(*map, 5), "A");       // first code above the last: only the first string
    EXPECT_EQ(looked_up(*map, 4), "<none>");
    EXPECT_EQ(looked_up(*map, 0x12), "c");
    EXPECT_EQ(looked_up(*map, 0x21), "\xF0\x9D\x90\x81");  // a range from a surrogate pair
    EXPECT_EQ(looked_up(*map, 0x30), "<none>");            // two units as one number: no character
    EXPECT_EQ(map->chars.size(), 3u);
    EXPECT_EQ(map->ranges.size(), 3u);
}

TEST(ParseToUnicodeCmap, NearestRangeDecidesAfterSorting) {
    const auto map = parse("beginbfrange <0020> <007E> <0020> <0000> <00FF> <0000> endbfrange");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->ranges[0].first_code, 0);
    EXPECT_EQ(looked_up(*map, 0x41), "A");
    EXPECT_EQ(looked_up(*map, 0x90), "<none>");
}

TEST(ParseToUnicodeCmap, WhichEntryWinsACode) {
    // A bfchar entry beats a string-destination range; an array beats bfchar
    // whatever the order in the text.
    const auto map = parse(
        "beginbfrange <0041> <0041> [<0061>] endbfrange\n"
        "beginbfrange <0000> <00FF> <0000> endbfrange\n"
        "beginbfchar <0041> <0058> <0042> <0059> endbfchar\n");
    ASSERT_TRUE(map);
    EXPECT_EQ(looked_up(*map, 0x41), "a");
    EXPECT_EQ(looked_up(*map, 0x42), "Y");
    EXPECT_EQ(looked_up(*map, 0x43), "C");
}

TEST(ParseToUnicodeCmap, MalformedEntriesAndSections) {
    // A stray word ends its section.
    auto map = parse("beginbfchar <0041> <0042> stray <0043> <0044> endbfchar");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->chars.size(), 1u);
    // A begin keyword without an end: none of its entries; the range stage
    // still searches from the start.
    map = parse("beginbfrange <0000> <0001> <0030> endbfrange beginbfchar <0041> <0042>");
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->chars.empty());
    EXPECT_EQ(looked_up(*map, 1), "1");
    // Bad numbers drop their entry only; invalid UTF-8 makes no number.
    // A lone surrogate reads as U+FFFD.
    map = parse("beginbfchar <10000> <0041> <\xFF> <0041> <0042> <0043> <0044> <D835> endbfchar");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->chars.size(), 2u);
    EXPECT_EQ(looked_up(*map, 0x42), "C");
    EXPECT_EQ(looked_up(*map, 0x44), "\xEF\xBF\xBD");
    // Nothing readable: no map.
    for (const char* empty : {"", "beginbfchar endbfchar",
                              "beginbfrange <0000> <0001> <110000000> endbfrange", "/Adobe-Japan1-UCS2 usecmap"}) {
        EXPECT_FALSE(parse(empty)) << empty;
    }
}

TEST(ParseCidCmap, EntriesAndWidths) {
    auto map = parse_cid_cmap(
        "begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "begincidchar <41> 7 <42> +8 <43> -7 <44> 7x <45> 65536 endcidchar\n"
        "begincidrange <0000> <0003> 65534 <0010> <000F> 1 <0020> <0021> 100 endcidrange");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->code_width, 2);  // the code space decides even for short tokens
    const std::map<std::uint16_t, std::uint16_t> expected{{0, 65534}, {1, 65535}, {2, 65535}, {3, 65535},
                                                          {0x20, 100}, {0x21, 101}, {0x41, 7}, {0x42, 8}};
    EXPECT_EQ(cids_of(*map), expected);

    map = parse_cid_cmap("begincidchar <41> 1 endcidchar");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->code_width, 1);
    EXPECT_FALSE(parse_cid_cmap(""));
    EXPECT_FALSE(parse_cid_cmap("begincidrange <0005> <0001> 1 endcidrange"));
}

TEST(ParseCidCmap, RepeatedFullRangesStopAtTheWorkBound) {
    std::string text = "begincidrange\n";
    for (int i = 0; i < 200; ++i) text += "<0000> <FFFF> 1\n";
    text += "endcidrange";
    const auto map = parse_cid_cmap(text);
    ASSERT_TRUE(map);  // what was gathered before the bound stands
    EXPECT_EQ(map->cids.size(), 65536u);
}

}  // namespace
}  // namespace folioscope

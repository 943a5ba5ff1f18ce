/*
 * Runs lookups from codes to text on maps filled by hand, with no CMap text parsed. A lookup takes
 * an entry set for the code itself first and then the nearest range starting at or below it, so
 * ranges must stand in order of their first codes; sort_ranges brings them there. The rest covers
 * the table that holds the single-code texts and the merge of a parent map with a child.
 */
#include "cmap/to_unicode_map.hpp"

#include <gtest/gtest.h>

#include <string>

namespace folioscope {
namespace {

std::string looked_up(const ToUnicodeMap& map, std::uint16_t code) {
    const auto text = lookup_unicode(map, code);
    return text ? text->to_string() : "<none>";
}

TEST(CodeTextTable, ReplacedTextsDoNotPileUp) {
    // One code replaced over and over with ever longer texts, beside a
    // second entry that must survive the buffer being rewritten.
    CodeTextTable table;
    table.set(0x42, "kept");
    for (std::size_t length = 1; length <= 20'000; ++length) table.set(0x41, std::string(length, 'a'));
    EXPECT_EQ(table.find(0x41), std::string(20'000, 'a'));
    EXPECT_EQ(table.find(0x42), "kept");
    // The live texts are 20,000 and 4 bytes long, so the limit of 1,048,576 bytes leaves room for
    // slack in the buffer but not for keeping what was replaced.
    EXPECT_LT(table.held_bytes(), 1U << 20);  // the texts set add up to 200 MB
    table.set(0x41, "short");
    EXPECT_EQ(table.find(0x41), "short");
    EXPECT_EQ(table.size(), 2U);
}

TEST(LookupUnicode, CharsWinOverRanges) {
    ToUnicodeMap map;
    map.ranges = {{0x20, 0x7E, 0x20}};
    map.chars.set(0x41, "fi");
    EXPECT_EQ(looked_up(map, 0x41), "fi");
    EXPECT_EQ(looked_up(map, 0x42), "B");
    EXPECT_EQ(looked_up(map, 0x7F), "<none>");
}

TEST(LookupUnicode, OnlyTheNearestRangeAtOrBelowServes) {
    ToUnicodeMap map;
    map.ranges = {{0x20, 0x7E, 0x20}, {0x00, 0xFF, 0x00}};
    sort_ranges(map.ranges);
    EXPECT_EQ(map.ranges.front().first_code, 0);
    EXPECT_EQ(looked_up(map, 0x41), "A");
    EXPECT_EQ(looked_up(map, 0x05), std::string(1, '\x05'));
    // 0x90 lies in the range from 0, but the range from 0x20 is nearer and
    // does not contain it.
    EXPECT_EQ(looked_up(map, 0x90), "<none>");
}

TEST(LookupUnicode, CodePointsThatAreNotScalarValuesGiveNothing) {
    ToUnicodeMap map;
    // The code point is the range's start value plus the code's distance from the first code: 0x11
    // gives 0xD7FF + 1 = 0xD800, and 0x21 gives 0x10FFFF + 1 = 0x110000.
    map.ranges = {{0x10, 0x12, 0xD7FF}, {0x20, 0x21, 0x10FFFF}, {0x30, 0x30, 0xFFFFFFFF}, {0x40, 0x40, 0x1D400}};
    EXPECT_EQ(looked_up(map, 0x10), "\xED\x9F\xBF");
    EXPECT_EQ(looked_up(map, 0x11), "<none>");  // a surrogate
    EXPECT_EQ(looked_up(map, 0x20), "\xF4\x8F\xBF\xBF");
    EXPECT_EQ(looked_up(map, 0x21), "<none>");  // past U+10FFFF
    EXPECT_EQ(looked_up(map, 0x30), "<none>");  // no wrap-around of the sum
    EXPECT_EQ(looked_up(map, 0x40), "\xF0\x9D\x90\x80");
}

TEST(LookupUnicode, InvertedRangeServesNothing) {
    ToUnicodeMap map;
    map.ranges = {{0x50, 0x40, 0x41}};
    EXPECT_EQ(looked_up(map, 0x45), "<none>");
    // 0x50 is the range's own first code, yet it lies above the last code 0x40 and so finds
    // nothing.
    EXPECT_EQ(looked_up(map, 0x50), "<none>");
}

TEST(LookupUnicode, ViewsStayValidAcrossCopiesOfTheResult) {
    ToUnicodeMap map;
    map.ranges = {{0, 0xFFFF, 0x4E00}};
    auto first = lookup_unicode(map, 0);
    const auto copy = first;
    first.reset();
    EXPECT_EQ(copy->text(), "\xE4\xB8\x80");
}

TEST(MergeCmapEntries, ChildEntriesWinAndRangesJoin) {
    ToUnicodeMap parent;
    parent.chars.set(0x41, "a");
    parent.chars.set(0x42, "b");
    parent.ranges = {{0x100, 0x1FF, 0x100}};
    parent.code_width = 2;
    parent.codes_are_unicode = true;
    ToUnicodeMap child;
    child.chars.set(0x41, "A");
    child.ranges = {{0x10, 0x1F, 0x30}};
    child.code_width = 1;
    const auto merged = merge_cmap_entries(std::move(parent), std::move(child));
    EXPECT_EQ(looked_up(merged, 0x41), "A");
    EXPECT_EQ(looked_up(merged, 0x42), "b");
    ASSERT_EQ(merged.ranges.size(), 2u);
    EXPECT_EQ(merged.ranges[0].first_code, 0x10);
    // The parent's width of 2 stands over the child's 1.
    EXPECT_EQ(merged.code_width, 2);
    EXPECT_TRUE(merged.codes_are_unicode);
    // Two codes and two ranges: 0x41, present in both maps, counts once.
    EXPECT_EQ(map_size(merged), 4u);
}

TEST(CodeTextTable, ReplacesAndVisitsInCodeOrder) {
    CodeTextTable table;
    table.set(0xFFFF, "z");
    table.set(0x0001, "a");
    table.set(0x0100, "m");
    table.set(0x0001, "b");
    // Setting 0x0001 a second time replaces "a", so three entries remain.
    EXPECT_EQ(table.size(), 3u);
    std::string order;
    table.for_each([&](std::uint16_t, std::string_view text) { order += text; });
    EXPECT_EQ(order, "bmz");

    // A copy owns its own pages.
    CodeTextTable copy = table;
    copy.set(0x0100, "changed");
    EXPECT_EQ(table.find(0x0100), "m");
    EXPECT_EQ(copy.find(0x0100), "changed");
    EXPECT_EQ(copy.find(0xFFFF), "z");
}

}  // namespace
}  // namespace folioscope

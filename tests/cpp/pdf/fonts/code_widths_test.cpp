/*
 * Checks that widths added to a builder, as single codes or as ranges with both ends included,
 * come out of build() as if each entry had been written code by code in the order added. So the
 * last entry for a code wins, and codes nobody wrote have no width. The rule is tried on hand-made
 * overlaps, on random ones held against a std::map, and on a flood of full ranges.
 */
#include "fonts/code_widths.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace folioscope {
namespace {

TEST(CodeWidths, LaterEntriesReplaceEarlierOnes) {
  CodeWidthsBuilder builder;
  builder.add_range(10, 20, 300);
  builder.add(15, 7);
  builder.add_range(18, 25, 9);
  builder.add_range(30, 29, 1);  // empty range: nothing
  const CodeWidths widths = builder.build();
  // Codes 10 to 25, each counted once although 15 and 18 to 20 were written twice.
  EXPECT_EQ(widths.size(), 16u);
  EXPECT_EQ(widths.find(10), 300);
  EXPECT_EQ(widths.find(15), 7);
  EXPECT_EQ(widths.find(17), 300);
  EXPECT_EQ(widths.find(18), 9);
  EXPECT_EQ(widths.find(25), 9);
  EXPECT_EQ(widths.find(26), std::nullopt);
  EXPECT_EQ(widths.find(29), std::nullopt);
  EXPECT_EQ(widths.find(65535), std::nullopt);
  EXPECT_TRUE(CodeWidthsBuilder().build().empty());
}

TEST(CodeWidths, AgreesWithWritingEveryEntryInOrder) {
  std::mt19937 random(18);
  for (int round = 0; round < 50; ++round) {
    CodeWidthsBuilder builder;
    std::map<std::uint16_t, std::uint16_t> expected;
    for (int i = 0; i < 40; ++i) {
      const auto first = static_cast<std::uint16_t>(random() % 300);
      // The end runs from first - 5 to first + 34, so some ranges are empty. Below zero it wraps
      // in 16 bits: first 2 with remainder 0 gives 65533, a range over nearly every code.
      const auto last = static_cast<std::uint16_t>(first + random() % 40 - 5);
      const auto width = static_cast<std::uint16_t>(random());
      builder.add_range(first, last, width);
      // A 32-bit counter, since last can be 65535 and a 16-bit one would wrap to 0 and never pass
      // it.
      for (std::uint32_t code = first; code <= last; ++code) expected[static_cast<std::uint16_t>(code)] = width;
    }
    std::map<std::uint16_t, std::uint16_t> built;
    builder.build().for_each([&](std::uint16_t code, std::uint16_t width) { built[code] = width; });
    EXPECT_EQ(built, expected);
  }
}

TEST(CodeWidths, RangesOverTheWholeCodeSpaceAreWrittenOnce) {
  // A million ranges over every code: the last one wins, and the build visits
  // each code once (this would take minutes if every range were written).
  CodeWidthsBuilder builder;
  for (std::uint32_t i = 0; i < 1'000'000; ++i) builder.add_range(0, 65535, static_cast<std::uint16_t>(i));
  const CodeWidths widths = builder.build();
  EXPECT_EQ(widths.size(), 65536u);
  // The cast keeps the low 16 bits: 999,999 - 15 * 65,536 = 16,959.
  EXPECT_EQ(widths.find(0), static_cast<std::uint16_t>(999'999));
  EXPECT_EQ(widths.find(65535), static_cast<std::uint16_t>(999'999));
}

}  // namespace
}  // namespace folioscope

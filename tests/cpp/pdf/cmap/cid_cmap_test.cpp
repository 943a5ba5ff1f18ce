// The split of shown strings into the codes of a predefined CMap by its
// codespace ranges (the shipped files, usecmap parents included).
#include "cmap/cid_cmap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmap/bcmap_loaders.hpp"
#include "pdf_support/font_fixtures.hpp"

namespace folioscope {
namespace {

// The lengths of the codes the CMap splits `bytes` into, and their keys.
std::pair<std::vector<std::size_t>, std::vector<std::uint16_t>> split(const CidCMap& cmap, std::string_view bytes) {
    std::pair<std::vector<std::size_t>, std::vector<std::uint16_t>> codes;
    for_each_cmap_code(cmap, bytes, [&](std::uint16_t key, std::size_t length) {
        codes.first.push_back(length);
        codes.second.push_back(key);
    });
    return codes;
}

TEST(CidCMapCodes, PredefinedCMapsSplitByTheirCodespace) {
    const struct {
        const char* cmap;
        std::string bytes;
        std::vector<std::size_t> lengths;
        std::vector<std::uint16_t> keys;
    } cases[] = {
        // ASCII one byte, GBK two bytes; a byte outside every range is a
        // code of the shortest length; a lead byte followed by a byte the
        // range does not hold still starts a two-byte code.
        {"GBK-EUC-H", "1\xC4\xEA" "2", {1, 2, 1}, {0x31, 0xC4EA, 0x32}},
        {"GBK-EUC-H", "\xFF" "1", {1, 1}, {0xFF, 0x31}},
        {"GBK-EUC-H", "\x81 1", {2, 1}, {0x8120, 0x31}},
        // Half-width katakana are one-byte codes between the two-byte ranges.
        {"90ms-RKSJ-H", "\xB1\x82\xA0" "A", {1, 2, 1}, {0xB1, 0x82A0, 0x41}},
        // A lead byte at the end: the code is cut to the bytes left.
        {"90ms-RKSJ-H", "A\x82", {1, 1}, {0x41, 0x82}},
        {"B5pc-H", "\xA4\x40 ", {2, 1}, {0xA440, 0x20}},
        {"KSC-EUC-H", "\xB0\xA1" "9", {2, 1}, {0xB0A1, 0x39}},
        // The vertical CMap takes its codespace from its horizontal parent.
        {"GBK-EUC-V", "1\xC4\xEA", {1, 2}, {0x31, 0xC4EA}},
        // UTF-16: a surrogate pair is one four-byte code.
        {"UniJIS-UTF16-H", std::string("\xD8\x40\xDC\x0B\x30\x42", 6), {4, 2}, {0xDC0B, 0x3042}},
        {"UniGB-UCS2-H", std::string("\x00\x31\x00", 3), {2, 1}, {0x0031, 0x00}},
    };
    const BcmapsDir bcmaps = testing::source_bcmaps();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cmap) + " " + c.bytes);
        const auto cmap = load_cid_bcmap(c.cmap, bcmaps);
        ASSERT_TRUE(cmap);
        const auto [lengths, keys] = split(*cmap, c.bytes);
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(CidCMapCodes, WithoutCodespaceTheCodeWidthSplits) {
    CidCMap pairs;
    pairs.code_width = 2;
    EXPECT_EQ(split(pairs, "abc").first, (std::vector<std::size_t>{2, 1}));
    CidCMap bytes;
    bytes.code_width = 1;
    EXPECT_EQ(split(bytes, "abc").first, (std::vector<std::size_t>{1, 1, 1}));
    EXPECT_TRUE(split(bytes, "").first.empty());
}

}  // namespace
}  // namespace folioscope

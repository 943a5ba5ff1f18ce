/*
 * Checks the maps that turn the codes of Type0 fonts into text. One group covers
 * refine_identity_tounicode, which returns the ToUnicode map along with an optional renumbered
 * alternative, and the readers for the W array and CIDToGIDMap that supply its evidence. The other
 * covers build_cid_unicode_map, which goes from code to CID through the font's Encoding and from
 * CID to text through a character collection. Nearly every test builds a small PDF with
 * identity_font and reads the font back from the loaded document; the collection tests also need
 * the bcmaps directory.
 */
#include "fonts/cid_maps.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pdf_support/font_fixtures.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;
using Chars = std::map<std::uint16_t, std::string>;

// An Identity-H Type0 font whose descendant has the given entries.
Document identity_font(PdfBuilder& pdf, const std::string& descendant_entries, const std::string& encoding = "/Identity-H") {
  // Both string arguments are pasted in as PDF syntax, so encoding may be a name with its slash or
  // a reference to a CMap stream. Streams they refer to must be added to the same builder before
  // this call.
  const int descendant = pdf.add("<< /Type /Font /Subtype /CIDFontType2 " + descendant_entries + " >>");
  return testing::load_with_fonts(
      pdf, "/F1 << /Type /Font /Subtype /Type0 /Encoding " + encoding + " /DescendantFonts [" + ref(descendant) + "] >>");
}

// Codes 0x100 to 0x104 are 256 to 260 in decimal, the form in which the W arrays below refer to
// them.
ToUnicodeMap five_codes() {
  return testing::tounicode_of({{0x100, "a"}, {0x101, "b"}, {0x102, "c"}, {0x103, "d"}, {0x104, "e"}});
}

struct RefineCase {
  const char* label;
  std::string descendant;
  std::optional<Chars> alternative;
};

TEST(CidMaps, IdentityToUnicodeAlternative) {
  // Under Identity-H the code is the CID, so the last code is CID 260. In the first row W has
  // widths for CIDs 1 to 5 only, which suggests that the ToUnicode codes are numbered differently
  // from the shown ones. The alternative then renumbers them in order from 1: 256 becomes 1 and
  // 260 becomes 5. In the other rows W starts too high, reaches 260 or is absent, and no
  // alternative may appear.
  const RefineCase cases[] = {
      {"W starts at CID 1 and does not reach the last code", "/W [1 [500 500 500 500 500]]",
       Chars{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}}},
      {"W starts above CID 2", "/W [256 [500 500 500 500 500]]", std::nullopt},
      {"W covers the last code", "/W [1 [500 500 500 500 500] 260 [500]]", std::nullopt},
      {"W range form covers the last code", "/W [1 300 500]", std::nullopt},
      {"no W", "", std::nullopt},
  };
  for (const RefineCase& c : cases) {
    SCOPED_TRACE(c.label);
    PdfBuilder pdf;
    const Document document = identity_font(pdf, c.descendant);
    auto [map, alternative] = refine_identity_tounicode(five_codes(), testing::only_font(document), document);
    // The first map must come back unchanged whether or not there is an alternative.
    EXPECT_EQ(testing::chars_of(map), testing::chars_of(five_codes()));
    ASSERT_EQ(alternative.has_value(), c.alternative.has_value());
    if (alternative) {
      EXPECT_EQ(testing::chars_of(*alternative), *c.alternative);
    }
  }
}

TEST(CidMaps, AlternativeThroughCidToGidMap) {
  PdfBuilder pdf;
  // Two big-endian glyph numbers: CID 0 has glyph 5 and CID 1 has glyph 7. The length is explicit
  // because the bytes include zeros.
  const int cid_to_gid = pdf.add_stream("", std::string("\x00\x05\x00\x07", 4), true);
  const Document document = identity_font(pdf, "/W [1 [500]] /CIDToGIDMap " + ref(cid_to_gid));
  auto [map, alternative] =
      refine_identity_tounicode(testing::tounicode_of({{5, "five"}, {7, "seven"}}), testing::only_font(document), document);
  ASSERT_TRUE(alternative);
  // The ToUnicode codes 5 and 7 are taken as glyphs and led back to CIDs 0 and 1. Plain
  // renumbering would have given 1 and 2, so these keys show that the CIDToGIDMap was used.
  EXPECT_EQ(testing::chars_of(*alternative), (Chars{{0, "five"}, {1, "seven"}}));
  EXPECT_EQ(alternative->code_width, 2);
}

TEST(CidMaps, NoAlternativeForSmallCodesOrOtherEncodings) {
  PdfBuilder pdf;
  const Document document = identity_font(pdf, "/W [1 [500]]");
  const Object font = testing::only_font(document);
  // W does not reach code 9, so it would not stand in the way of an alternative; the low codes
  // themselves do.
  EXPECT_FALSE(refine_identity_tounicode(testing::tounicode_of({{2, "x"}, {9, "y"}}), font, document).second);
  EXPECT_FALSE(refine_identity_tounicode(ToUnicodeMap{}, font, document).second);
  PdfBuilder other;
  const Document predefined = identity_font(other, "/W [1 [500]]", "/UniJIS-UCS2-H");
  // The same codes as above with a W that starts at CID 1 and ends far below 260, so the
  // predefined encoding is what rules the alternative out.
  EXPECT_FALSE(refine_identity_tounicode(five_codes(), testing::only_font(predefined), predefined).second);
}

TEST(CidMaps, RenumberingExpandsRangesAndKeepsScalarValues) {
  PdfBuilder pdf;
  const Document document = identity_font(pdf, "/W [0 [1]]");
  ToUnicodeMap map;
  map.code_width = 2;
  // A range holds its first code, its last code and the character of the first. Codes that yield a
  // valid character are numbered from 1 without gaps: 10, 11 and 12 become 1, 2 and 3, then 30 and
  // 31 become 4 and 5. Codes 32, 33 and 40 are dropped and use up no number, so 41 and 42 become 6
  // and 7.
  map.ranges = {
      {10, 12, 0x41},        // A B C
      {20, 19, 0x61},        // first above last: nothing
      {30, 33, 0xD7FE},      // U+D7FE, U+D7FF, then two surrogates (dropped)
      {40, 42, 0xFFFFFFFF},  // wraps to U+0000 and U+0001 after one invalid value
  };
  map.chars.set(11, "x");  // a single entry replaces the range's
  auto alternative = refine_identity_tounicode(std::move(map), testing::only_font(document), document).second;
  ASSERT_TRUE(alternative);
  // The two three-byte strings are U+D7FE and U+D7FF, the last values before the surrogates. The
  // text for U+0000 needs an explicit length, since a literal would end at the zero byte and give
  // an empty string.
  EXPECT_EQ(testing::chars_of(*alternative), (Chars{{1, "A"},
                                                    {2, "x"},
                                                    {3, "C"},
                                                    {4, "\xED\x9F\xBE"},
                                                    {5, "\xED\x9F\xBF"},
                                                    {6, std::string("\0", 1)},
                                                    {7, "\x01"}}));
}

TEST(CidMaps, CidToGidListsAndRemapping) {
  struct ListCase {
    std::string bytes;
    std::optional<std::vector<std::uint16_t>> glyphs;
  };
  // Entries are two bytes, high byte first. A single byte holds no entry and gives no list, while
  // an odd byte at the end is ignored: 01 02 03 gives just 0x0102.
  const ListCase lists[] = {
      {std::string("\x01", 1), std::nullopt},
      {std::string("\x01\x02\x03", 3), std::vector<std::uint16_t>{0x0102}},
      {std::string("\x00\x05\x00\x07", 4), std::vector<std::uint16_t>{5, 7}},
  };
  for (const ListCase& c : lists) {
    PdfBuilder pdf;
    const Document document = identity_font(pdf, "/CIDToGIDMap " + ref(pdf.add_stream("", c.bytes)));
    const auto descendant = first_descendant_font(testing::only_font(document), document);
    ASSERT_TRUE(descendant);
    EXPECT_EQ(read_cid_to_gid_map(*descendant, document), c.glyphs);
  }
  PdfBuilder named;
  const Document identity = identity_font(named, "/CIDToGIDMap /Identity");
  // The name /Identity is not a stream, so there is no list to read and the result is empty.
  EXPECT_FALSE(read_cid_to_gid_map(*first_descendant_font(testing::only_font(identity), identity), identity));

  // Entries past the last CID do not wrap onto CID 0 and up.
  std::vector<std::uint16_t> cid_to_gid(65538, 0);
  // Cut to 16 bits, index 65536 would become CID 0 and 65537 would become CID 1. Their glyph 2
  // would then replace "one" at CID 0 with "two" and add an entry at CID 1, which the checks below
  // rule out.
  cid_to_gid[0] = 1;
  cid_to_gid[65536] = 2;
  cid_to_gid[65537] = 2;
  const auto remapped = remap_through_cid_to_gid(testing::tounicode_of({{1, "one"}, {2, "two"}}), cid_to_gid);
  ASSERT_TRUE(remapped);
  EXPECT_EQ(remapped->chars.find(0), "one");
  EXPECT_FALSE(remapped->chars.contains(1));
  // Neither CID has glyph 9, so nothing can be remapped and the result is no map instead of an
  // empty one.
  EXPECT_FALSE(remap_through_cid_to_gid(testing::tounicode_of({{9, "x"}}), {1, 2}));
}

TEST(CidMaps, WArrayCoverage) {
  struct CoverCase {
    std::string w;
    std::vector<std::uint16_t> covered;
    std::vector<std::uint16_t> not_covered;
  };
  // W mixes two forms: a first CID with an array of widths, or a first CID, a last CID and one
  // width. In [10 20 500] the 500 is a width, so coverage ends at 20. A lone 10 covers nothing,
  // and a name at the start keeps the numbers after it from counting. The last row checks that
  // reading stays in step when the forms alternate.
  const CoverCase cases[] = {
      {"[10 [1 2 3]]", {10, 11, 12}, {9, 13}},
      {"[10 20 500]", {10, 15, 20}, {9, 21}},
      {"[10]", {}, {10, 0}},
      {"[/x 10 20 1]", {}, {10}},
      {"[1 [5] 10 20 1 30 [1 1]]", {1, 10, 20, 30, 31}, {2, 21, 32}},
  };
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(c.w);
    PdfBuilder pdf;
    const Document document = identity_font(pdf, "/W " + c.w);
    const auto descendant = first_descendant_font(testing::only_font(document), document);
    for (auto code : c.covered) EXPECT_TRUE(w_array_covers(*descendant, document, code)) << code;
    for (auto code : c.not_covered) EXPECT_FALSE(w_array_covers(*descendant, document, code)) << code;
  }
}

TEST(CidMaps, CharacterCollectionMap) {
  const BcmapsDir bcmaps = testing::source_bcmaps();
  {
    // Identity: the collection's map itself, keyed by CID (CID 526 is U+3042).
    PdfBuilder pdf;
    const Document document = identity_font(pdf, "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >>");
    const auto map = build_cid_unicode_map(testing::only_font(document), document, bcmaps);
    ASSERT_TRUE(map);
    EXPECT_EQ(lookup_unicode(*map, 526)->to_string(), "\xE3\x81\x82");
    // The same font without a bcmaps directory gives no map, as the collection cannot be loaded.
    EXPECT_FALSE(build_cid_unicode_map(testing::only_font(document), document, std::nullopt));
  }
  {
    // A predefined CMap: the Shift-JIS code 0x82A0 is HIRAGANA LETTER A.
    PdfBuilder pdf;
    const Document document =
        identity_font(pdf, "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >>", "/90ms-RKSJ-H");
    const auto map = build_cid_unicode_map(testing::only_font(document), document, bcmaps);
    ASSERT_TRUE(map);
    EXPECT_EQ(lookup_unicode(*map, 0x82A0)->to_string(), "\xE3\x81\x82");
  }
  {
    // The Ordering must be a string.
    PdfBuilder pdf;
    const Document document = identity_font(pdf, "/CIDSystemInfo << /Registry (Adobe) /Ordering /Japan1 >>");
    EXPECT_FALSE(build_cid_unicode_map(testing::only_font(document), document, bcmaps));
  }
  {
    // An embedded Encoding CMap stream.
    PdfBuilder pdf;
    // The CMap has one-byte codes and sends only 0x41 to CID 526, which the collection reads as
    // U+3042. The map must therefore have one entry, keyed by the shown code and not by the CID,
    // and a code width of 1.
    const int cmap = pdf.add_stream(
        "/Type /CMap", "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 1 begincidchar <41> 526 endcidchar endcmap",
        true);
    const Document document =
        identity_font(pdf, "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >>", ref(cmap));
    const auto map = build_cid_unicode_map(testing::only_font(document), document, bcmaps);
    ASSERT_TRUE(map);
    EXPECT_EQ(testing::resolved_codes(*map), (Chars{{0x41, "\xE3\x81\x82"}}));
    EXPECT_EQ(map_size(*map), 1u);
    EXPECT_EQ(map->code_width, 1);
  }
}


// A predefined CMap's codes are looked up through the collection as they are
// shown: every code must read exactly as a table composed up front from the
// CMap and the collection reads it, and rank with that table's size.
TEST(CidMaps, PredefinedCMapReadsAsItsComposedTable) {
  const BcmapsDir bcmaps = testing::source_bcmaps();
  const std::pair<const char*, const char*> cases[] = {
      {"90ms-RKSJ-H", "Japan1"}, {"UniJIS-UCS2-V", "Japan1"}, {"GBK-EUC-H", "GB1"},
      {"ETen-B5-V", "CNS1"},     {"KSC-EUC-H", "Korea1"},
  };
  for (const auto& [cmap_name, ordering] : cases) {
    const auto cmap = load_cid_bcmap(cmap_name, bcmaps);
    const auto collection = load_ucs2_bcmap(ordering, bcmaps);
    ASSERT_TRUE(cmap && collection) << cmap_name;
    ToUnicodeMap composed;
    // Builds the reference table eagerly, from code to CID to text. A CID without text in the
    // collection leaves its code out, so the size compared below counts only codes that can be
    // read.
    cmap->cids.for_each([&](std::uint16_t code, std::uint16_t cid) {
      if (auto text = lookup_unicode(*collection, cid)) composed.chars.set(code, text->text());
    });
    PdfBuilder pdf;
    const Document document = identity_font(
        pdf, std::string("/CIDSystemInfo << /Registry (Adobe) /Ordering (") + ordering + ") /Supplement 0 >>",
        std::string("/") + cmap_name);
    const auto map = build_cid_unicode_map(testing::only_font(document), document, bcmaps);
    ASSERT_TRUE(map) << cmap_name;
    // Every answer is kept before any is read, so a text that did not outlive
    // its lookup would show.
    std::vector<std::pair<std::uint16_t, MappedText>> answers;
    // The counter is wider than the code on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
      if (auto text = lookup_unicode(*map, static_cast<std::uint16_t>(code))) answers.emplace_back(code, *text);
    }
    Chars lazy;
    for (const auto& [code, text] : answers) lazy[code] = text.to_string();
    EXPECT_EQ(lazy, testing::resolved_codes(composed)) << cmap_name;
    // The size must match even though codes are resolved on demand, so counting the CMap's entries
    // is not enough where some CIDs have no text.
    EXPECT_EQ(map_size(*map), composed.chars.size()) << cmap_name;
    EXPECT_EQ(map->code_width, cmap->code_width) << cmap_name;
  }
}

}  // namespace
}  // namespace folioscope

/*
 * Loads fonts from small in-memory documents and checks the widths read from them. Each test
 * writes font dictionaries as text, loads them as the fonts of a page and passes these to
 * build_font_width_map, which returns a FontWidths for each usable font under its resource name.
 * The cases cover simple, Type3 and composite fonts, references, the choice of the space width and
 * very long W arrays. The last test covers the built-in standard fonts, which are looked up by
 * name and need no document.
 */
#include "fonts/font_widths.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "fonts/standard_font_widths.hpp"
#include "pdf_support/font_fixtures.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;

// The last two members have defaults, so only the vertical cases have to state them.
struct ExpectedWidths {
  std::map<std::uint16_t, std::uint16_t> widths;
  float scale;
  std::uint16_t default_width;
  std::uint16_t space_width;
  bool is_cid;
  std::uint8_t wmode = 0;
  // The size of the second number of DW2 without its sign: -900 gives 900.
  std::uint16_t vertical_advance = 1000;
};

// An empty expected value means that the font must get no entry in the map at all.
struct WidthCase {
  const char* label;
  std::string font;  // the font dictionary, held directly in the Font resources
  std::optional<ExpectedWidths> expected;
};

// Copies the stored widths into a map, so that codes without a width are simply absent and a
// comparison catches extra codes as well as missing ones.
std::map<std::uint16_t, std::uint16_t> widths_of(const CodeWidths& widths) {
  std::map<std::uint16_t, std::uint16_t> out;
  widths.for_each([&](std::uint16_t code, std::uint16_t width) { out[code] = width; });
  return out;
}

// The descendant is an inline CIDFontType2 without an embedded program, unless the caller's
// entries add a descriptor.
std::string type0(const std::string& descendant_entries, const std::string& extra = "",
                  const std::string& encoding = "Identity-H") {
  return "<< /Type /Font /Subtype /Type0 /Encoding /" + encoding + " " + extra +
         " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 " + descendant_entries + " >>] >>";
}

TEST(FontWidths, WorkedExamples) {
  // In W, "1 [500 /x 700]" lists widths from CID 1 on, and an item that is no number still uses up
  // its CID, so 700 belongs to CID 3. "10 20 300" gives one width to CIDs 10 to 20, both ends
  // included, and the reversed "9 5 100" gives none. Integers wrap to 16 bits, so -5 becomes
  // 65531, while reals are clamped, so -5.0 becomes 0.
  const WidthCase cases[] = {
      {"other font without Widths", "<< /Subtype /Type1 /BaseFont /PlainFace >>", std::nullopt},
      {"Widths past LastChar are ignored", "<< /Subtype /Type1 /FirstChar 32 /LastChar 34 /Widths [250 333 500 600] >>",
       ExpectedWidths{{{32, 250}, {33, 333}, {34, 500}}, 0.001F, 0, 250, false}},
      {"FirstChar above LastChar", "<< /Subtype /TrueType /FirstChar 40 /LastChar 39 /Widths [500] >>",
       ExpectedWidths{{}, 0.001F, 0, 250, false}},
      {"space of width 0 takes the fallback", "<< /Subtype /Type1 /FirstChar 32 /LastChar 33 /Widths [0 600] >>",
       ExpectedWidths{{{32, 0}, {33, 600}}, 0.001F, 0, 250, false}},
      {"Type3 mean width", "<< /Subtype /Type3 /FirstChar 65 /LastChar 66 /Widths [40 60] /FontMatrix [0.01 0 0 0.01 0 0] >>",
       ExpectedWidths{{{65, 40}, {66, 60}}, 0.01F, 0, 22, false}},
      {"negative integer FontMatrix", "<< /Subtype /Type3 /FirstChar 65 /LastChar 65 /Widths [4] /FontMatrix [-2 0 0 2 0 0] >>",
       ExpectedWidths{{{65, 4}}, 2.0F, 0, 1, false}},
      {"Widths entry that is no number", "<< /Subtype /MMType1 /FirstChar 1 /LastChar 3 /Widths [10 /x 30] >>",
       ExpectedWidths{{{1, 10}, {3, 30}}, 0.001F, 0, 250, false}},
      {"FirstChar given as a real", "<< /Subtype /Type1 /FirstChar 32.0 /LastChar 34 /Widths [250] >>", std::nullopt},
      {"W list and range forms", type0("/W [1 [500 /x 700] 10 20 300]"),
       ExpectedWidths{{{1, 500}, {3, 700}, {10, 300}, {11, 300}, {12, 300}, {13, 300}, {14, 300}, {15, 300},
                       {16, 300}, {17, 300}, {18, 300}, {19, 300}, {20, 300}},
                      0.001F, 1000, 700, true}},
      {"space CID of width 0", type0("/W [32 [0]]"), ExpectedWidths{{{32, 0}}, 0.001F, 1000, 0, true}},
      {"DW 0 without W", type0("/DW 0"), ExpectedWidths{{}, 0.001F, 0, 250, true}},
      {"integer DW wraps", type0("/DW 70000"), ExpectedWidths{{}, 0.001F, 4464, 1116, true}},
      {"real DW clamps", type0("/DW 70000.0"), ExpectedWidths{{}, 0.001F, 65535, 16383, true}},
      {"negative widths", type0("/W [5 [-5 -5.0]]"), ExpectedWidths{{{5, 65531}, {6, 0}}, 0.001F, 1000, 250, true}},
      {"later W entries replace earlier ones", type0("/W [1 3 100 2 [7]]"),
       ExpectedWidths{{{1, 100}, {2, 7}, {3, 100}}, 0.001F, 1000, 100, true}},
      {"reversed range and malformed entries", type0("/W [9 5 100 /x 3 (s) 4 [1]]"),
       ExpectedWidths{{{4, 1}}, 0.001F, 1000, 250, true}},
      {"WMode of the Type0 font", type0("/W [3 [8]]", "/WMode 1"), ExpectedWidths{{{3, 8}}, 0.001F, 1000, 8, true, 1}},
      {"vertical CMap", type0("/W [3 [8]] /DW2 [880 -900]", "", "Identity-V"),
       ExpectedWidths{{{3, 8}}, 0.001F, 1000, 8, true, 1, 900}},
      {"predefined vertical CMap, DW2 moving up", type0("/DW2 [880 1000]", "", "UniJIS-UCS2-V"),
       ExpectedWidths{{}, 0.001F, 1000, 250, true, 1, 1000}},
      {"Adobe collection: the space is CID 1, not 32",
       type0("/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> /W [1 [224] 32 [500]]"),
       ExpectedWidths{{{1, 224}, {32, 500}}, 0.001F, 1000, 224, true}},
      {"Adobe collection without CID 1 in W",
       type0("/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> /W [3 [600] 32 [500]]"),
       ExpectedWidths{{{3, 600}, {32, 500}}, 0.001F, 1000, 250, true}},
      {"Identity collection keeps CID 32",
       type0("/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /W [1 [224] 32 [500]]"),
       ExpectedWidths{{{1, 224}, {32, 500}}, 0.001F, 1000, 500, true}},
      {"empty DescendantFonts", "<< /Subtype /Type0 /DescendantFonts [] >>", std::nullopt},
      {"other Subtype", "<< /Subtype /OpenType /FirstChar 1 /LastChar 1 /Widths [5] >>", std::nullopt},
  };
  for (const WidthCase& c : cases) {
    // A new builder for each case keeps the object numbers and fonts of one case out of the next.
    PdfBuilder pdf;
    const Document document = testing::load_with_fonts(pdf, "/F1 " + c.font);
    const FontWidthMap map = build_font_width_map(document, testing::page_fonts(document));
    SCOPED_TRACE(c.label);
    if (!c.expected) {
      EXPECT_TRUE(map.empty());
      continue;
    }
    ASSERT_EQ(map.size(), 1u);
    const FontWidths& widths = map.at("F1");
    EXPECT_EQ(widths_of(widths.widths), c.expected->widths);
    // The scale is 0.001 except for Type3 fonts, where it is the first FontMatrix number without
    // its sign, so -2 gives 2.0.
    EXPECT_FLOAT_EQ(widths.scale, c.expected->scale);
    // Integer and real DW values differ past 16 bits: 70000 wraps to 70000 - 65536 = 4464, and
    // 70000.0 is clamped to 65535.
    EXPECT_EQ(widths.default_width, c.expected->default_width);
    // For composite fonts whose CIDs are not a collection's, the expected value is the width of
    // CID 32, or of CID 3 if 32 is absent, as in the case where CID 3 has 700. With neither, it is
    // a quarter of the default width, rounded down: 4464 gives 1116 and 1000 gives 250. A default
    // of 0 gives 250.
    EXPECT_EQ(widths.space_width, c.expected->space_width);
    EXPECT_EQ(widths.is_cid, c.expected->is_cid);
    EXPECT_EQ(widths.wmode, c.expected->wmode);
    EXPECT_EQ(widths.vertical_advance, c.expected->vertical_advance);
  }
}

TEST(FontWidths, ReferencesWhereTheyAreFollowed) {
  PdfBuilder pdf;
  // The second width is itself a reference, so both the array and its items must be resolved.
  const int widths = pdf.add("[250 " + ref(pdf.add("333")) + "]");
  const int first_char = pdf.add("32");
  const int w = pdf.add("[3 [600]]");
  const int descendant = pdf.add("<< /Subtype /CIDFontType0 /W " + ref(w) + " /DW 500 >>");
  const int descendants = pdf.add("[" + ref(descendant) + "]");
  const int type1 = pdf.add("<< /Subtype /Type1 /FirstChar " + ref(first_char) + " /LastChar 33 /Widths " + ref(widths) + " >>");
  // Here the whole chain is indirect: the DescendantFonts array, the descendant in it and that
  // font's W array.
  const int cid = pdf.add("<< /Subtype /Type0 /DescendantFonts " + ref(descendants) + " >>");
  const int subtype = pdf.add("/Type1");
  const int indirect_subtype = pdf.add("<< /Subtype " + ref(subtype) + " /FirstChar 1 /LastChar 1 /Widths [1] >>");
  const Document document = testing::load_with_fonts(
      pdf, "/A " + ref(type1) + " /B " + ref(cid) + " /C " + ref(indirect_subtype));
  const FontWidthMap map = build_font_width_map(document, testing::page_fonts(document));
  ASSERT_EQ(map.size(), 2u);  // a Subtype given by reference is not followed
  EXPECT_EQ(widths_of(map.at("A").widths), (std::map<std::uint16_t, std::uint16_t>{{32, 250}, {33, 333}}));
  EXPECT_EQ(widths_of(map.at("B").widths), (std::map<std::uint16_t, std::uint16_t>{{3, 600}}));
  // W gives a width to CID 3 only, and that one is taken for the space, ahead of the default width
  // of 500.
  EXPECT_EQ(map.at("B").space_width, 600);
  EXPECT_EQ(map.at("B").default_width, 500);
}

// An embedded TrueType program shown through Identity numbers its glyphs,
// whatever collection its CIDSystemInfo names: its CIDs are no collection's
// and the space keeps CID 32. Without the program, or on a predefined CMap,
// the CIDs are the collection's.
TEST(FontWidths, CollectionSpaceOnlyWhereTheCidsAreTheCollections) {
  // CID 1 is 224 wide and CID 32 is 500 wide in each case, so the resulting space width tells
  // which CID was taken for the space.
  const struct {
    const char* label;
    const char* encoding;
    bool embedded;
    std::uint16_t space_width;
  } cases[] = {
      {"embedded, Identity", "Identity-H", true, 500},
      {"not embedded, Identity", "Identity-H", false, 224},
      {"embedded, predefined CMap", "90ms-RKSJ-H", true, 224},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PdfBuilder pdf;
    // The stream is not a real font: that FontFile2 is there is enough to change the result.
    const std::string program = c.embedded ? " /FontFile2 " + ref(pdf.add_stream("", "glyphs")) : "";
    const int descriptor = pdf.add("<< /Type /FontDescriptor /FontName /Gothic" + program + " >>");
    const Document document = testing::load_with_fonts(
        pdf, "/F1 " + type0("/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> /FontDescriptor " +
                                ref(descriptor) + " /W [1 [224] 32 [500]]",
                            "", c.encoding));
    const FontWidthMap map = build_font_width_map(document, testing::page_fonts(document));
    EXPECT_EQ(map.at("F1").space_width, c.space_width);
  }
}

TEST(FontWidths, NamesThatDecodeAlikeKeepTheLaterInByteOrder) {
  // Both names are one invalid UTF-8 byte, read as U+FFFD.
  PdfBuilder pdf;
  // The name with byte FF comes first in the file but sorts after FE, so its width of 2 must win;
  // keeping the later one in file order would give 1.
  const Document document = testing::load_with_fonts(
      pdf, "/#FF << /Subtype /Type1 /FirstChar 1 /LastChar 1 /Widths [2] >> "
           "/#FE << /Subtype /Type1 /FirstChar 1 /LastChar 1 /Widths [1] >>");
  const FontWidthMap map = build_font_width_map(document, testing::page_fonts(document));
  ASSERT_EQ(map.size(), 1u);
  // The key is U+FFFD in UTF-8, the replacement character that both names turn into.
  EXPECT_EQ(map.at("\xEF\xBF\xBD").widths.find(1), 2);
}

TEST(FontWidths, RangesOverTheWholeCodeSpace) {
  // Many ranges over every CID: the last one wins for every code.
  std::string w = "[";
  // The last round writes 19999, the width that each code should keep. With 20000 ranges over
  // 65536 codes, setting codes one by one would take about 1.3 billion writes.
  for (int i = 0; i < 20000; ++i) w += "0 65535 " + std::to_string(i) + " ";
  // One last list entry overrides CID 7 alone, to show that a single code can still replace part
  // of a range.
  w += "7 [1]]";
  PdfBuilder pdf;
  const Document document = testing::load_with_fonts(pdf, "/F1 " + type0("/W " + w));
  const FontWidthMap map = build_font_width_map(document, testing::page_fonts(document));
  const CodeWidths& widths = map.at("F1").widths;
  // The count of 65536 is one more than a 16-bit number can hold, although each code fits in one.
  EXPECT_EQ(widths.size(), 65536u);
  EXPECT_EQ(widths.find(0), 19999);
  EXPECT_EQ(widths.find(7), 1);
  // The upper end of a range is included, even at the highest code.
  EXPECT_EQ(widths.find(65535), 19999);
}

TEST(StandardFonts, NamesAndAliases) {
  // A subset tag is ignored, and a style may follow a comma or a hyphen, so "Arial,Bold" and
  // "Arial-BoldItalicMT" are both accepted. Names that only start like a known family, such as
  // "ArialNarrow" or "Arial-Black", must not match, because their widths differ.
  const std::pair<const char*, std::optional<StandardFont>> cases[] = {
      {"Helvetica", StandardFont::Helvetica},
      {"Helvetica-BoldOblique", StandardFont::HelveticaBoldOblique},
      {"Times-Roman", StandardFont::TimesRoman},
      {"Times-BoldItalic", StandardFont::TimesBoldItalic},
      {"Courier-Oblique", StandardFont::CourierOblique},
      {"Symbol", StandardFont::Symbol},
      {"ZapfDingbats", StandardFont::ZapfDingbats},
      {"Arial", StandardFont::Helvetica},
      {"ArialMT", StandardFont::Helvetica},
      {"Arial,Bold", StandardFont::HelveticaBold},
      {"Arial-BoldItalicMT", StandardFont::HelveticaBoldOblique},
      {"ABCDEF+Arial-ItalicMT", StandardFont::HelveticaOblique},
      {"TimesNewRoman", StandardFont::TimesRoman},
      {"TimesNewRomanPS-BoldMT", StandardFont::TimesBold},
      {"Times New Roman,Italic", StandardFont::TimesItalic},
      {"CourierNew", StandardFont::Courier},
      {"CourierNewPS-BoldItalicMT", StandardFont::CourierBoldOblique},
      {"Arial-Black", std::nullopt},
      {"ArialNarrow", std::nullopt},
      {"Helvetica-Condensed", std::nullopt},
      {"Symbol,Bold", std::nullopt},
      {"Verdana", std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(standard_font_named(name), expected) << name;
  EXPECT_EQ(standard_character_width(StandardFont::Helvetica, U'W'), 944);
  // Courier gives all its characters the same width, but a character the font does not have still
  // gets no width.
  EXPECT_EQ(standard_character_width(StandardFont::Courier, U'\u4E00'), std::nullopt);
}

}  // namespace
}  // namespace folioscope

/*
 * Checks that character maps are read from the font programs embedded in a PDF. Programs are added
 * as streams, wrapped in font dictionaries written as text and loaded, and the only font of the
 * document goes to one of two functions. embedded_font_unicode_map serves simple fonts and gives
 * nothing for Type0 ones. truetype_cid_unicode_map serves Type0 fonts on an Identity encoding: it
 * keys the program's glyph map by CID, and turns to the descendant's character collection when the
 * program yields nothing.
 */
#include "fonts/embedded_font_maps.hpp"

#include <gtest/gtest.h>

#include "pdf_support/font_fixtures.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;
using Chars = std::map<std::uint16_t, std::string>;

// A FontFile2 (or FontFile3) stream holding `program`, compressed or stored
// without a filter.
int add_program(PdfBuilder& pdf, const std::string& program, bool compress, const char* extra = "") {
  // Returns the object number of the new stream, which callers pass to ref() to point a font
  // descriptor at it.
  return pdf.add_stream(extra, program, compress);
}

TEST(EmbeddedFontMaps, SimpleFontProgramFilteredOrNot) {
  const std::string program = testing::read_fixture_font("mac_and_unicode.ttf");
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "FlateDecode" : "no filter");
    PdfBuilder pdf;
    const int file = add_program(pdf, program, compress);
    const Document document = testing::load_with_fonts(
        pdf, "/F1 << /Subtype /TrueType /FontDescriptor << /FontFile2 " + ref(file) + " >> >>");
    // A program stored without a filter is read like a filtered one.
    const auto map = embedded_font_unicode_map(testing::only_font(document), document);
    ASSERT_TRUE(map);
    EXPECT_EQ(testing::chars_of(*map), (Chars{{65, "A"}}));
  }
}

TEST(EmbeddedFontMaps, ProgramsThatGiveNothing) {
  // The same program gives a map in the test above, so a refusal here comes from the font
  // dictionary around it and not from the program.
  const std::string program = testing::read_fixture_font("mac_and_unicode.ttf");
  struct Case {
    const char* label;
    std::string font;  // %P stands for the program's reference
  };
  const Case cases[] = {
      {"a Type0 font", "<< /Subtype /Type0 /FontDescriptor << /FontFile2 %P >> >>"},
      {"a program held directly is no reference", "<< /Subtype /TrueType /FontDescriptor << /FontFile2 [1] >> >>"},
      {"FontFile (Type 1) is not read", "<< /Subtype /Type1 /FontDescriptor << /FontFile %P >> >>"},
      {"no FontDescriptor", "<< /Subtype /TrueType >>"},
      {"Subtype missing", "<< /FontDescriptor << /FontFile2 %P >> >>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PdfBuilder pdf;
    const int file = add_program(pdf, program, true);
    std::string font = c.font;
    // Cases without %P stay as written; the program is then in the file, but the font does not
    // point to it.
    if (auto at = font.find("%P"); at != std::string::npos) font.replace(at, 2, ref(file));
    const Document document = testing::load_with_fonts(pdf, "/F1 " + font);
    EXPECT_FALSE(embedded_font_unicode_map(testing::only_font(document), document));
  }
  // A bare CFF program in FontFile3 is refused.
  PdfBuilder pdf;
  // The explicit length 4 is needed because the second byte is zero: without it the string would
  // end after the first byte.
  const int file = add_program(pdf, std::string("\x01\x00\x04\x02", 4) + std::string(60, '\x01'), true, "/Subtype /Type1C");
  const Document document =
      testing::load_with_fonts(pdf, "/F1 << /Subtype /Type1 /FontDescriptor << /FontFile3 " + ref(file) + " >> >>");
  EXPECT_FALSE(embedded_font_unicode_map(testing::only_font(document), document));
}

// An Identity-H Type0 font whose descendant embeds `program` (FontFile2) and
// has the given extra entries.
Document cid_font(PdfBuilder& pdf, const std::string& program, const std::string& descendant_extra,
                  const std::string& encoding = "/Identity-H") {
  // The program is added first, then the descendant that refers to it, then the Type0 font that
  // refers to the descendant, since each reference needs the number of an object already added.
  const int file = add_program(pdf, program, true);
  const int descendant = pdf.add("<< /Subtype /CIDFontType2 /FontDescriptor << /FontFile2 " + ref(file) + " >> " +
                                 descendant_extra + " >>");
  return testing::load_with_fonts(
      pdf, "/F1 << /Subtype /Type0 /Encoding " + encoding + " /DescendantFonts [" + ref(descendant) + "] >>");
}

TEST(EmbeddedFontMaps, CidFontGlyphMapReKeyedThroughCidToGidMap) {
  const std::string program = testing::read_fixture_font("cff_unicode.otf");
  {
    PdfBuilder pdf;
    const Document document = cid_font(pdf, program, "/CIDToGIDMap /Identity");
    const auto map = truetype_cid_unicode_map(testing::only_font(document), document, std::nullopt);
    ASSERT_TRUE(map);
    // With /Identity the CID is the glyph number, so this is the program's own glyph map: glyph 1
    // is A and glyph 2 is B.
    EXPECT_EQ(testing::chars_of(*map), (Chars{{1, "A"}, {2, "B"}}));
  }
  {
    PdfBuilder pdf;
    // Two bytes per CID, high byte first: CID 0 goes to glyph 0, CID 1 to glyph 2 and CID 2 to
    // glyph 1. The length 6 is given because the data begins with a zero byte, which would
    // otherwise leave the string empty.
    const int cid_to_gid = pdf.add_stream("", std::string("\x00\x00\x00\x02\x00\x01", 6), true);
    const Document document = cid_font(pdf, program, "/CIDToGIDMap " + ref(cid_to_gid));
    const auto map = truetype_cid_unicode_map(testing::only_font(document), document, std::nullopt);
    ASSERT_TRUE(map);
    // The stream swaps the two glyphs, so CID 1 reads glyph 2, which is B, and CID 2 reads glyph
    // 1, which is A.
    EXPECT_EQ(testing::chars_of(*map), (Chars{{1, "B"}, {2, "A"}}));
  }
}

TEST(EmbeddedFontMaps, CidFontFallsBackToTheCharacterCollection) {
  const std::string korea1 = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 2 >>";
  {
    // The program gives nothing: the built-in Korea1 map stands in.
    PdfBuilder pdf;
    const Document document = cid_font(pdf, "not a font program", korea1);
    const auto map = truetype_cid_unicode_map(testing::only_font(document), document, std::nullopt);
    ASSERT_TRUE(map);
    EXPECT_EQ(map_size(*map), 17056u);
    // Identity-H takes each two-byte code as the CID of the same number, so the map by code must
    // equal the built-in table by CID, entry for entry.
    EXPECT_EQ(testing::resolved_codes(*map), testing::chars_of(korea1_ucs2_map()));
    EXPECT_EQ(map->code_width, 2);
  }
  {
    // Other encodings than the two Identity CMaps give nothing at once.
    PdfBuilder pdf;
    // The descendant is the same as in the block above, where the collection did give a map, so
    // the encoding alone makes the difference.
    const Document document = cid_font(pdf, "not a font program", korea1, "/KSC-EUC-H");
    EXPECT_FALSE(truetype_cid_unicode_map(testing::only_font(document), document, std::nullopt));
  }
}

}  // namespace
}  // namespace folioscope

/*
 * Builds small PDF documents in memory and checks which text decoders their fonts end up with.
 * Most tests write font dictionaries with PdfBuilder, load them as the fonts of a page, and let
 * page_table run the page-level builder into a fresh FontDecoderTable. A decoder is then looked up
 * by object number: that of the ToUnicode stream if the font refers to one, otherwise that of the
 * embedded program or of the descendant font. Some tests also call build_font_decoder with CMap
 * text, to compare its result with the stored one. The last two walk form XObjects instead, with a
 * VisitedObjects set that records the forms entered.
 */
#include "fonts/font_decoders.hpp"

#include <gtest/gtest.h>

#include "pdf_support/font_fixtures.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;
using Chars = std::map<std::uint16_t, std::string>;

// A descendant font with this entry belongs to the Adobe-Japan1 collection, which makes the
// collection's CID-to-Unicode map a candidate for its text. It is a plain pointer, so callers wrap
// it in std::string before joining it to literals.
const char* const japan1 = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >>";

// The table is new on each call, so an entry found in it comes from this document alone. Callers
// that expect a Japan1 collection map pass a bcmaps directory; the default passes none.
FontDecoderTable page_table(const Document& document, const BcmapsDir& bcmaps = std::nullopt) {
  FontDecoderTable table;
  build_page_font_decoders(testing::page_fonts(document), document, table, bcmaps);
  return table;
}

// `count` single entries from code 0x0100 on, each to "a", "b", ...
std::string tounicode_entries(int count) {
  // Each entry pairs a four-digit hex code with a four-digit hex UTF-16 value, so the entry for i
  // = 9 is "0109" to "006A", the letter "j".
  std::vector<std::pair<std::string, std::string>> entries;
  // Nine bytes hold the eight hex digits a 32-bit value can need, plus the terminator.
  char code[9];
  char unicode[9];
  for (int i = 0; i < count; ++i) {
    std::snprintf(code, sizeof code, "%04X", 0x100 + i);
    std::snprintf(unicode, sizeof unicode, "%04X", 'a' + i);
    entries.emplace_back(code, unicode);
  }
  return testing::tounicode_cmap_text(entries);
}

// The descendant may be an inline dictionary or a reference, since it is pasted into the array as
// it stands. A test that looks a font up by its descendant's object number has to pass a
// reference, because an inline dictionary has no number.
std::string identity_type0(const std::string& font_extra, const std::string& descendant) {
  return "<< /Subtype /Type0 /Encoding /Identity-H " + font_extra + " /DescendantFonts [" + descendant + "] >>";
}

TEST(FontDecoders, SharedToUnicodeIsBuiltOnceFromTheFirstName) {
  PdfBuilder pdf;
  // The ToUnicode stream yields no map, so the decoder comes from the
  // embedded program of the font whose name sorts first.
  const int tounicode = pdf.add_stream("", "no cmap here", true);
  const int mac = pdf.add_stream("", testing::read_fixture_font("mac_and_unicode.ttf"), true);
  const int symbol = pdf.add_stream("", testing::read_fixture_font("symbol_only.ttf"), true);
  // B is written before A, so taking the first font in file order would pick the other program.
  // Both fonts name the same ToUnicode object, and as that number is the key, they share one
  // entry.
  const Document document = testing::load_with_fonts(
      pdf, "/B << /Subtype /TrueType /ToUnicode " + ref(tounicode) + " /FontDescriptor << /FontFile2 " + ref(symbol) +
               " >> >> /A << /Subtype /TrueType /ToUnicode " + ref(tounicode) + " /FontDescriptor << /FontFile2 " +
               ref(mac) + " >> >>");
  const FontDecoderTable table = page_table(document);
  ASSERT_EQ(table.size(), 1u);
  ASSERT_TRUE(table.find(static_cast<std::uint32_t>(tounicode)));
  // Code 65 reading as "A" is what the program of font A gives, which shows that the name order
  // decided.
  EXPECT_EQ(testing::chars_of(table.find(static_cast<std::uint32_t>(tounicode))->primary), (Chars{{65, "A"}}));
}

TEST(FontDecoders, ToUnicodeHeldDirectlyOrAsANameGetsNoEntry) {
  PdfBuilder pdf;
  // The table is keyed by object number, and a ToUnicode given as a name has none to be stored
  // under.
  const Document document = testing::load_with_fonts(
      pdf, "/F1 << /Subtype /Type1 /ToUnicode /Identity-H >>");
  EXPECT_EQ(page_table(document).size(), 0u);
}

TEST(FontDecoders, SmallToUnicodeYieldsToTheCollectionMap) {
  const BcmapsDir bcmaps = testing::source_bcmaps();
  // The two counts sit on either side of the limit: a ToUnicode map of nine entries gives way to
  // the collection map, one of ten stays first. In both cases the other map is kept as an
  // alternative and not dropped.
  for (int entries : {9, 10}) {
    SCOPED_TRACE(entries);
    PdfBuilder pdf;
    const int tounicode = pdf.add_stream("", tounicode_entries(entries), true);
    const Document document = testing::load_with_fonts(
        pdf, "/F1 " + identity_type0("/ToUnicode " + ref(tounicode), "<< /Subtype /CIDFontType0 " + std::string(japan1) + " >>"));
    const FontDecoderTable table = page_table(document, bcmaps);
    // The key is the ToUnicode stream's number in both rounds, even when the collection map
    // becomes the primary one.
    const FontDecoder* decoder = table.find(static_cast<std::uint32_t>(tounicode));
    ASSERT_TRUE(decoder);
    // Sizes tell the maps apart: the ToUnicode map has nine or ten characters here, the collection
    // map well over a thousand.
    if (entries == 9) {
      // The collection map first, the ToUnicode map second.
      EXPECT_GT(map_size(decoder->primary), 1000u);
      ASSERT_TRUE(decoder->second);
      EXPECT_EQ(testing::chars_of(*decoder->second).size(), 9u);
      EXPECT_FALSE(decoder->third);
    } else {
      // The second slot stays empty because this descendant has no W array, so there is no
      // renumbered alternative to put there. The collection map still goes to the third slot and
      // does not move up.
      EXPECT_EQ(testing::chars_of(decoder->primary).size(), 10u);
      EXPECT_FALSE(decoder->second);
      ASSERT_TRUE(decoder->third);
      EXPECT_GT(map_size(*decoder->third), 1000u);
    }
  }
}

TEST(FontDecoders, PageTableAndInlineDecoderOrderTheAlternativesDifferently) {
  // Ten ToUnicode codes from 0x0100, a W array from CID 1 that does not reach
  // them (so the renumbered alternative exists) and a larger collection map.
  const BcmapsDir bcmaps = testing::source_bcmaps();
  PdfBuilder pdf;
  const std::string cmap = tounicode_entries(10);
  const int tounicode = pdf.add_stream("", cmap, true);
  // The W array covers CIDs 1 and 2 only, while the ToUnicode codes run from 0x0100 to 0x0109. The
  // descendant is a separate object here, held by reference.
  const int descendant = pdf.add("<< /Subtype /CIDFontType2 /W [1 [500 500]] " + std::string(japan1) + " >>");
  const Document document =
      testing::load_with_fonts(pdf, "/F1 " + identity_type0("/ToUnicode " + ref(tounicode), ref(descendant)));
  const FontDecoderTable table = page_table(document, bcmaps);
  const FontDecoder* stored = table.find(static_cast<std::uint32_t>(tounicode));
  // The slots are optional, so they are checked before the lines below dereference them.
  ASSERT_TRUE(stored && stored->second && stored->third);
  // Renumbering moves the first ToUnicode code, 0x0100, to CID 1, where the W array starts.
  EXPECT_EQ(testing::chars_of(*stored->second).begin()->first, 1);  // renumbered alternative
  EXPECT_GT(map_size(*stored->third), 1000u);                        // collection map

  // This entry point takes the text of the CMap itself, not a reference to its stream, so it gets
  // the same string that was stored in the document.
  const auto built = build_font_decoder(cmap, testing::only_font(document), document, bcmaps);
  ASSERT_TRUE(built && built->second && built->third);
  // Only the order of the alternatives differs between the two ways of building; the primary map
  // must be the same.
  EXPECT_EQ(testing::chars_of(built->primary), testing::chars_of(stored->primary));
  EXPECT_GT(map_size(*built->second), 1000u);                        // the larger collection map moves up
  EXPECT_EQ(testing::chars_of(*built->third).begin()->first, 1);
}

TEST(FontDecoders, EmptyToUnicodeFallsBackToTheProgram) {
  PdfBuilder pdf;
  // The text has the begin and end of a CMap but no mapping between them, so parsing it leaves an
  // empty map.
  const int tounicode = pdf.add_stream("", "/CIDInit begincmap endcmap", false);
  const int program = pdf.add_stream("", testing::read_fixture_font("names_only.ttf"), true);
  const Document document = testing::load_with_fonts(
      pdf, "/F1 << /Subtype /TrueType /ToUnicode " + ref(tounicode) + " /FontDescriptor << /FontFile2 " + ref(program) + " >> >>");
  const FontDecoderTable table = page_table(document);
  const FontDecoder* decoder = table.find(static_cast<std::uint32_t>(tounicode));
  ASSERT_TRUE(decoder);
  // This program has no cmap subtables, so the text comes from its glyph names: glyph 3 is named
  // "T_h", and the underscore joins the two parts of a ligature, which gives "Th". The key 3 is
  // the glyph id.
  EXPECT_EQ(decoder->primary.chars.find(3), "Th");
  EXPECT_FALSE(decoder->second);
  // Building straight from the CMap text has to reach the same fallback as building through the
  // page table.
  EXPECT_EQ(build_font_decoder("/CIDInit begincmap endcmap", testing::only_font(document), document, std::nullopt)
                ->primary.chars.find(3),
            "Th");
  PdfBuilder plain;
  const Document without_program = testing::load_with_fonts(plain, "/F1 << /Subtype /Type1 >>");
  // With no mapping in the text and no embedded program there is nothing to decode with, so no
  // decoder is returned.
  EXPECT_FALSE(build_font_decoder("nothing", testing::only_font(without_program), without_program, std::nullopt));
}

TEST(FontDecoders, IdentityFontsWithoutToUnicode) {
  struct Case {
    const char* label;
    std::string descendant;  // held by reference
    bool marker;
  };
  // The median of the CIDs in W decides. The range "100 110 500" gives CIDs 100 to 110 with median
  // 105, so the font gets a decoder; the list from CID 1 gives CIDs 1, 2 and 3 with median 2, so
  // it gets none. Without W there are no CIDs to judge by, and the font gets none either.
  const Case cases[] = {
      {"CIDs mostly above ASCII", "<< /Subtype /CIDFontType2 /W [100 110 500] >>", true},
      {"CIDs below 65", "<< /Subtype /CIDFontType2 /W [1 [500 500 500]] >>", false},
      {"no W", "<< /Subtype /CIDFontType2 >>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PdfBuilder pdf;
    const int descendant = pdf.add(c.descendant);
    const Document document = testing::load_with_fonts(pdf, "/F1 " + identity_type0("", ref(descendant)));
    const FontDecoderTable table = page_table(document);
    // Without a program the key is the descendant's object number.
    EXPECT_EQ(cid_font_key(document, testing::only_font(document)), static_cast<std::uint32_t>(descendant));
    const FontDecoder* decoder = table.find(static_cast<std::uint32_t>(descendant));
    // The assertion covers both outcomes, so the checks below run only for the case that expects a
    // decoder.
    ASSERT_EQ(decoder != nullptr, c.marker);
    if (decoder) {
      // This decoder carries no characters of its own. It is a marker which says that the two-byte
      // codes are themselves Unicode values, hence the empty map.
      EXPECT_TRUE(decoder->primary.codes_are_unicode);
      EXPECT_EQ(decoder->primary.code_width, 2);
      EXPECT_EQ(map_size(decoder->primary), 0u);
    }
  }
  // A W array given by reference is not read by the median test.
  PdfBuilder pdf;
  // The same range as in the first case above, so the reference is the only reason why this font
  // gets no decoder.
  const int w = pdf.add("[100 110 500]");
  const int descendant = pdf.add("<< /Subtype /CIDFontType2 /W " + ref(w) + " >>");
  const Document document = testing::load_with_fonts(pdf, "/F1 " + identity_type0("", ref(descendant)));
  EXPECT_EQ(page_table(document).size(), 0u);
}

TEST(FontDecoders, IdentityFontWithUnreadableProgramUsesKorea1) {
  PdfBuilder pdf;
  // The text does not start with a font tag, so the program cannot be parsed, but the stream still
  // has an object number to serve as the key.
  const int program = pdf.add_stream("", "not a font", true);
  const Document document = testing::load_with_fonts(
      pdf, "/F1 " + identity_type0("", "<< /Subtype /CIDFontType2 /FontDescriptor << /FontFile2 " + ref(program) +
                                          " >> /CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) >> >>"));
  const FontDecoderTable table = page_table(document);
  EXPECT_EQ(cid_font_key(document, testing::only_font(document)), static_cast<std::uint32_t>(program));
  const FontDecoder* decoder = table.find(static_cast<std::uint32_t>(program));
  ASSERT_TRUE(decoder);
  // No bcmaps directory was passed, so the Korea1 map has to be available without one.
  EXPECT_EQ(map_size(decoder->primary), 17056u);
  // Comparing every resolved code with the full map also catches wrong characters, which a
  // matching size would not show.
  EXPECT_EQ(testing::resolved_codes(decoder->primary), testing::chars_of(korea1_ucs2_map()));
}

// An Identity font without ToUnicode reads through its program's map, keyed
// by glyph id: a TrueType CID font's CIDToGIDMap says which glyph each CID
// draws; a CFF one has no such map, whatever its dictionary says.
TEST(FontDecoders, IdentityFontProgramMapReadsThroughTheCidToGidMapOfTrueTypeFonts) {
  // Glyph 1 of this program is "A" and glyph 2 is "B". The map stream sends CID 0 to glyph 2 and
  // CID 1 to glyph 1, so the CIDFontType2 font reads 0 as "B" and 1 as "A". The CIDFontType0 font
  // ignores the stream and its CIDs equal the glyph ids.
  for (const auto& [subtype, expected] : {std::pair{"CIDFontType0", Chars{{1, "A"}, {2, "B"}}},
                                          std::pair{"CIDFontType2", Chars{{0, "B"}, {1, "A"}}}}) {
    PdfBuilder pdf;
    const int program = pdf.add_stream("", testing::read_fixture_font("cff_unicode.otf"), false);
    // Two bytes per CID, high byte first. The explicit length is needed because the first byte is
    // zero and would otherwise end the string at once.
    const int cid_to_gid = pdf.add_stream("", std::string("\x00\x02\x00\x01", 4), true);
    const Document document = testing::load_with_fonts(
        pdf, "/F1 " + identity_type0("", std::string("<< /Subtype /") + subtype + " /CIDToGIDMap " + ref(cid_to_gid) +
                                             " /FontDescriptor << /FontFile3 " + ref(program) + " >> >>"));
    const FontDecoderTable table = page_table(document);
    const FontDecoder* decoder = table.find(static_cast<std::uint32_t>(program));
    ASSERT_TRUE(decoder) << subtype;
    EXPECT_EQ(testing::chars_of(decoder->primary), expected) << subtype;
  }
}

TEST(FontDecoders, SimpleFontsWithoutToUnicode) {
  const std::string program_bytes = testing::read_fixture_font("mac_and_unicode.ttf");
  {
    // An Encoding (name or dictionary) keeps the font out of the table.
    PdfBuilder pdf;
    const int program = pdf.add_stream("", program_bytes, true);
    const std::string descriptor = " /FontDescriptor << /FontFile2 " + ref(program) + " >> >>";
    // F1 holds its Encoding as a name and F2 as a dictionary with Differences; both embed the same
    // program that does yield a decoder in the next block, where there is no Encoding.
    const Document document = testing::load_with_fonts(
        pdf, "/F1 << /Subtype /TrueType /Encoding /WinAnsiEncoding" + descriptor +
                 " /F2 << /Subtype /TrueType /Encoding << /Differences [65 /B] >>" + descriptor);
    EXPECT_EQ(page_table(document).size(), 0u);
  }
  {
    PdfBuilder pdf;
    const int program = pdf.add_stream("", program_bytes, true);
    const Document document =
        testing::load_with_fonts(pdf, "/F1 << /Subtype /TrueType /FontDescriptor << /FontFile2 " + ref(program) + " >> >>");
    // A simple font has no descendant, so the key is the object number of its embedded program.
    EXPECT_EQ(cid_font_key(document, testing::only_font(document)), static_cast<std::uint32_t>(program));
    const FontDecoderTable table = page_table(document);
  const FontDecoder* decoder = table.find(static_cast<std::uint32_t>(program));
    ASSERT_TRUE(decoder);
    // The expected map agrees with the program's Macintosh subtable, which maps 65 but not 66,
    // although its Windows subtable maps both.
    EXPECT_EQ(testing::chars_of(decoder->primary), (Chars{{65, "A"}}));
  }
}

// A TrueType subset without a Unicode cmap: its codes pick glyphs through the
// Macintosh Roman subtable, so a standard Encoding name does not say what they
// are; the glyph names do, and the encoding fills the codes they leave.
TEST(FontDecoders, TrueTypeSubsetWithoutUnicodeCmapReadsItsGlyphNames) {
  const std::string program_bytes = testing::read_fixture_font("mac_subset.ttf");
  // A standard encoding, by name or as a BaseEncoding, still lets the glyph names be read.
  // Differences or an encoding name that is not known keep the font out of the table.
  const struct Case {
    const char* name;
    std::string encoding;
    bool decoded;
  } cases[] = {
      {"an Encoding name", "/MacRomanEncoding", true},
      {"a base encoding without Differences", "<< /BaseEncoding /WinAnsiEncoding >>", true},
      {"Differences over the encoding", "<< /Differences [74 /A] >>", false},
      {"an unknown Encoding name", "/Custom", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder pdf;
    const int program = pdf.add_stream("", program_bytes, true);
    const Document document = testing::load_with_fonts(
        pdf, "/F1 << /Subtype /TrueType /Encoding " + c.encoding + " /FontDescriptor << /FontFile2 " +
                 ref(program) + " >> >>");
    const FontDecoderTable table = page_table(document);
    const FontDecoder* decoder = table.find(static_cast<std::uint32_t>(program));
    // The two cases without a decoder end here, after the assertion has confirmed that none was
    // stored.
    ASSERT_EQ(decoder != nullptr, c.decoded);
    if (!decoder) continue;
    const Chars chars = testing::chars_of(decoder->primary);
    // The first four codes read by glyph name: "J" draws the glyph for "T" and "@" the fi
    // ligature, U+FB01. The codes "~" and "A" keep their own characters, filled in from the
    // encoding. Both encodings agree on those two, so one list serves both decoded cases.
    for (const auto& [code, text] : Chars{{'J', "T"}, {')', "a"}, {';', "e"}, {'@', "\uFB01"}, {'~', "~"}, {'A', "A"}})
      EXPECT_EQ(chars.at(code), text) << static_cast<char>(code);
  }
  // A program with a Unicode subtable: the Encoding picks glyphs by character.
  PdfBuilder pdf;
  const int program = pdf.add_stream("", testing::read_fixture_font("mac_and_unicode.ttf"), true);
  const Document document = testing::load_with_fonts(
      pdf, "/F1 << /Subtype /TrueType /Encoding /MacRomanEncoding /FontDescriptor << /FontFile2 " + ref(program) +
               " >> >>");
  EXPECT_EQ(page_table(document).size(), 0u);
}

TEST(FontDecoders, PredefinedCMapFontWithoutToUnicode) {
  PdfBuilder pdf;
  const int descendant = pdf.add("<< /Subtype /CIDFontType0 " + std::string(japan1) + " >>");
  const Document document = testing::load_with_fonts(
      pdf, "/F1 << /Subtype /Type0 /Encoding /90ms-RKSJ-H /DescendantFonts [" + ref(descendant) + "] >>");
  // The bcmaps directory is passed so that a lack of map files cannot be the reason for the empty
  // table.
  EXPECT_EQ(page_table(document, testing::source_bcmaps()).size(), 0u);
  // There is no ToUnicode and no embedded program, and the Encoding is not an Identity one, so the
  // descendant's number is not used as a key either.
  EXPECT_EQ(cid_font_key(document, testing::only_font(document)), std::nullopt);
}

TEST(FontDecoders, FormXObjectsAreWalkedOncePerPage) {
  PdfBuilder pdf;
  const int tounicode = pdf.add_stream("", tounicode_entries(3), true);
  const int font = pdf.add("<< /Subtype /Type1 /ToUnicode " + ref(tounicode) + " >>");
  // A form that draws itself, and one whose Resources are a reference.
  const int self = pdf.reserve();
  // The number was reserved beforehand because the form's own Resources have to name it, which
  // closes the loop.
  pdf.set(self, PdfBuilder::stream_body("/Subtype /Form /Resources << /Font << /F9 " + ref(font) +
                                            " >> /XObject << /Me " + ref(self) + " >> >>",
                                        "/Me Do"));
  const int other_tounicode = pdf.add_stream("", tounicode_entries(3), true);
  const int other_font = pdf.add("<< /Subtype /TrueType /ToUnicode " + ref(other_tounicode) + " >>");
  const int resources = pdf.add("<< /Font << /F8 " + ref(other_font) + " >> >>");
  // Resources given by reference must be resolved before the fonts inside them can be found.
  const int indirect = pdf.add_stream("/Subtype /Form /Resources " + ref(resources), "");
  const int content = pdf.add_stream("", "");
  // The page has no fonts of its own, so whatever lands in the table was reached through a form.
  pdf.add_page_tree({PdfBuilder::page(content, "/XObject << /X1 " + ref(self) + " /X2 " + ref(indirect) + " >>")});
  auto document = Document::load(pdf.build());
  ASSERT_TRUE(document);
  const Object page = *document->page(1);
  FontDecoderTable table;
  VisitedObjects visited;
  // The walk starts from the page's Resources, not from the page itself, and fills both the table
  // and the visited set.
  collect_form_font_decoders(page.get("Resources"), *document, table, visited, std::nullopt);
  // The first form is reached from the page and again from its own Resources, but it counts once;
  // the second form makes two.
  EXPECT_EQ(visited.size(), 2u);
  EXPECT_TRUE(visited.contains(ObjectId{static_cast<std::uint32_t>(self), 0}));
  EXPECT_TRUE(visited.contains(ObjectId{static_cast<std::uint32_t>(indirect), 0}));
  // The fonts of a form whose Resources are a reference are collected too.
  ASSERT_EQ(table.size(), 2u);
  // Each font is stored under its ToUnicode stream, whichever form it was found in.
  EXPECT_TRUE(table.contains(static_cast<std::uint32_t>(tounicode)));
  EXPECT_TRUE(table.contains(static_cast<std::uint32_t>(other_tounicode)));
}

TEST(FontDecoders, DeepFormChainsEndWithoutRecursion) {
  // A chain of nested forms far deeper than any real document: the walk
  // stops at the nesting limit instead of exhausting the stack.
  PdfBuilder pdf;
  // Together with the innermost empty form this makes 5001 nested forms.
  constexpr int depth = 5000;
  int inner = pdf.add_stream("/Subtype /Form /Resources << >>", "");
  for (int i = 0; i < depth; ++i) {
    // Each new form wraps the one before it, so the chain is built from the inside out and the
    // last number is the outermost form.
    inner = pdf.add_stream("/Subtype /Form /Resources << /XObject << /X " + ref(inner) + " >> >>", "");
  }
  const int content = pdf.add_stream("", "");
  pdf.add_page_tree({PdfBuilder::page(content, "/XObject << /X " + ref(inner) + " >>")});
  auto document = Document::load(pdf.build());
  ASSERT_TRUE(document);
  FontDecoderTable table;
  VisitedObjects visited;
  collect_form_font_decoders(document->page(1)->get("Resources"), *document, table, visited, std::nullopt);
  // The bounds leave the exact nesting limit open: the walk must get beyond 100 forms, yet stop
  // before it has entered as many as the chain has.
  EXPECT_GT(visited.size(), 100u);
  EXPECT_LT(visited.size(), static_cast<std::size_t>(depth));
}

}  // namespace
}  // namespace folioscope

/*
 * Checks how the encoding inside an embedded Type 1 or CFF font program is read and how it then
 * becomes a decoder for shown text. The first tests hand program bytes straight to
 * type1_builtin_encoding and cff_builtin_encoding and inspect the resulting table of code points.
 * The later ones wrap such programs in PDFs built in memory, build a decoder table and look
 * decoders up by the key that cid_font_key gives. The last test follows the codes through to
 * extracted text. tex_like_encoding serves both halves, so changing it changes the expectations of
 * several tests.
 */
#include "fonts/builtin_encoding.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_set>

#include "pdf_support/font_fixtures.hpp"
#include "content/text_extraction.hpp"
#include "fonts/font_decoders.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;
using Chars = std::map<std::uint16_t, std::string>;

// The codes an encoding defines, with their characters as UTF-8.
Chars defined_codes(const BuiltinEncoding& encoding) {
  Chars out;
  for (unsigned code = 0; code < 256; ++code) {
    const char32_t code_point = encoding.code_points[code];
    // Undefined codes stay out of the map, so comparing whole maps also proves that no unexpected
    // code was defined.
    if (code_point == undefined_code_point) continue;
    std::string text;
    if (code_point < 0x80) {
      text += static_cast<char>(code_point);
    } else {
      // From 0x80 up the text is "U+" and the decimal value, not hex: Gamma is U+0393, so it
      // appears as "U+915", and the fi ligature U+FB01 as "U+64257".
      text = "U+" + std::to_string(static_cast<unsigned>(code_point));
    }
    out[static_cast<std::uint16_t>(code)] = text;
  }
  return out;
}

const std::string clear_text_head =
    "%!PS-AdobeFont-1.0: Fixture 001\n/FontName /Fixture def\n/PaintType 0 def\n";

// A Type 1 program: clear text with the given encoding lines, then eexec and
// bytes that stand for the encrypted part.
std::string type1_program(const std::string& encoding_lines) {
  // The reader has to stop at eexec, since the bytes after it are binary and not PostScript text.
  return clear_text_head + encoding_lines + "\ncurrentfile eexec\n\xd9\xd6\x6f\x63\x3b\x84\x6a\x98";
}

// The for loop only fills the array with .notdef, so it must yield no codes although it contains
// numbers and a put. Codes 0, 12 and 65 resolve to characters; 66 names a glyph with no known
// character and is left out. The % comment between two entries must be skipped as well.
const std::string tex_like_encoding =
    "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
    "dup 0 /Gamma put\ndup 12 /fi put % a ligature\ndup 65 /A put\ndup 66 /notaglyph put\n"
    "readonly def\n";

TEST(Type1BuiltinEncoding, ReadsTheClearTextEncoding) {
  struct Case {
    const char* what;
    std::string program;
    std::optional<Chars> codes;  // none: no encoding
  };
  // The first code is too large even for 64 bits, 256 is one past a byte and -1 is below zero.
  // Only 66 is usable, and it must still be read after the three bad entries.
  const std::string huge_codes =
      "/Encoding 256 array\ndup 99999999999999999999 /B put\ndup 256 /C put\ndup -1 /D put\ndup 66 /E put\nreadonly def";
  const Case cases[] = {
      {"dup entries, unresolvable names left out", type1_program(tex_like_encoding),
       Chars{{0, "U+915"}, {12, "U+64257"}, {65, "A"}}},
      {"a later entry replaces an earlier one", type1_program("/Encoding 256 array dup 65 /A put dup 65 /B put def"),
       Chars{{65, "B"}}},
      {"codes beyond one byte are skipped", type1_program(huge_codes), Chars{{66, "E"}}},
      {"entries after def belong to something else",
       type1_program("/Encoding 256 array dup 65 /A put readonly def dup 66 /B put"), Chars{{65, "A"}}},
      {"no eexec: the clear text is read as far as it goes", clear_text_head + tex_like_encoding,
       Chars{{0, "U+915"}, {12, "U+64257"}, {65, "A"}}},
      {"entries after eexec are not read",
       clear_text_head + "/Encoding 256 array\ncurrentfile eexec\ndup 65 /A put readonly def", std::nullopt},
      {"a key that only starts with Encoding", type1_program("/EncodingX 256 array dup 65 /A put def"), std::nullopt},
      {"no encoding at all", type1_program(""), std::nullopt},
      {"truncated in an entry", clear_text_head + "/Encoding 256 array\ndup 65 /A", std::nullopt},
      {"garbage", std::string("\x01\xff/Encoding dup dup put /put 65 dup"), std::nullopt},
      {"empty", "", std::nullopt},
      {"a PFB segment header is read past",
       std::string("\x80\x01\x10\x00\x00\x00", 6) + type1_program("/Encoding 256 array dup 66 /B put def"),
       Chars{{66, "B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto encoding = type1_builtin_encoding(c.program);
    // Stops the test on a mismatch, so past the next line both the encoding and the expected codes
    // are present and can be dereferenced.
    ASSERT_EQ(encoding.has_value(), c.codes.has_value());
    if (!encoding) continue;
    EXPECT_FALSE(encoding->is_standard);
    EXPECT_EQ(defined_codes(*encoding), *c.codes);
  }
}

TEST(Type1BuiltinEncoding, StandardEncodingIsTheStandardTable) {
  const auto encoding = type1_builtin_encoding(type1_program("/Encoding StandardEncoding def"));
  ASSERT_TRUE(encoding);
  EXPECT_TRUE(encoding->is_standard);
  EXPECT_EQ(encoding->code_points[0x27], U'\u2019');  // quoteright
  EXPECT_EQ(encoding->code_points[0x41], U'A');
}

TEST(Type1BuiltinEncoding, ReadsNoFurtherThanTheCap) {
  // The padding alone is as long as the cap, so with the head before it the Encoding key starts
  // beyond the part that is read.
  const std::string padding(type1_clear_text_cap, ' ');
  EXPECT_FALSE(type1_builtin_encoding(clear_text_head + padding + "/Encoding 256 array dup 65 /A put def"));
  // A long entry list stays within what one byte of codes can hold.
  std::string many = "/Encoding 256 array\n";
  // i % 300 runs through codes 0 to 299 over and over. Codes 256 to 299 must be skipped and
  // repeats must overwrite, so 5000 entries leave exactly 256 defined codes.
  for (int i = 0; i < 5000; ++i) many += "dup " + std::to_string(i % 300) + " /A put\n";
  const auto encoding = type1_builtin_encoding(clear_text_head + many + "def");
  ASSERT_TRUE(encoding);
  EXPECT_EQ(defined_codes(*encoding).size(), 256u);
}

TEST(CffBuiltinEncoding, ReadsTheProgramsEncoding) {
  const auto custom = cff_builtin_encoding(testing::read_fixture_font("custom_encoding.cff"));
  ASSERT_TRUE(custom);
  EXPECT_FALSE(custom->is_standard);
  // Code 33 is the minus sign here (U+2212, decimal 8722), while StandardEncoding has exclam
  // there, so falling back to the standard table would fail this line.
  EXPECT_EQ(defined_codes(*custom), (Chars{{0, "U+915"}, {12, "U+64257"}, {33, "U+8722"}, {65, "A"}}));

  const auto standard = cff_builtin_encoding(testing::read_fixture_font("standard_encoding.cff"));
  ASSERT_TRUE(standard);
  EXPECT_TRUE(standard->is_standard);
  // Only codes 39 and 65 come out, although StandardEncoding defines many more. A CFF result
  // flagged is_standard can therefore hold just part of that table.
  EXPECT_EQ(defined_codes(*standard), (Chars{{39, "U+8217"}, {65, "A"}}));
}

TEST(CffBuiltinEncoding, RefusesWhatIsNoBareCffProgram) {
  const std::string custom = testing::read_fixture_font("custom_encoding.cff");
  // The inputs are an .otf fixture, the first half of a good CFF program, four bytes with the look
  // of a CFF header, a Type 1 program and nothing at all. The four bytes need an explicit length
  // because the second one is zero and would end the string.
  for (const std::string& bytes : {testing::read_fixture_font("cff_names.otf"), custom.substr(0, custom.size() / 2),
                                   std::string("\x01\x00\x04\x01", 4), type1_program(tex_like_encoding), std::string()}) {
    EXPECT_FALSE(cff_builtin_encoding(bytes));
  }
}

// The fonts of these tests: a Type 1 program with the TeX-like encoding
// above, and the CFF fixture with its custom encoding.
struct Programs {
  int type1 = 0;
  int cff = 0;
};

Programs add_programs(PdfBuilder& pdf) {
  Programs programs;
  // Length1 says 40, but the clear text is longer: byte 40 falls inside the /FontName line, ahead
  // of /Encoding. The decoder tests therefore pass only if reading does not stop at Length1.
  programs.type1 = pdf.add_stream("/Length1 40", type1_program(tex_like_encoding), true);
  programs.cff = pdf.add_stream("/Subtype /Type1C", testing::read_fixture_font("custom_encoding.cff"), true);
  return programs;
}

// Returns a direct dictionary. Pasted into the page's resources it has no object number of its
// own; passed through pdf.add it gets one, which the Differences cases need as their key.
std::string type1_font(const std::string& program_entry, const std::string& encoding = "") {
  return "<< /Type /Font /Subtype /Type1 /BaseFont /Fixture " + encoding + " /FontDescriptor << " + program_entry +
         " >> >>";
}

FontDecoderTable page_table(const Document& document) {
  FontDecoderTable table;
  build_page_font_decoders(testing::page_fonts(document), document, table, std::nullopt);
  return table;
}

TEST(BuiltinEncodingDecoders, FontsWithoutBaseEncodingUseTheirProgramsEncoding) {
  PdfBuilder pdf;
  const Programs programs = add_programs(pdf);
  // A number sets the code for the next name, and further names count up from it: 65 becomes B, 66
  // becomes notaglyph, then 33 becomes exclam.
  const std::string differences = "/Encoding << /Type /Encoding /Differences [65 /B /notaglyph 33 /exclam] >>";
  const int with_differences = pdf.add(type1_font("/FontFile " + ref(programs.type1), differences));
  const int cff_with_differences = pdf.add(type1_font("/FontFile3 " + ref(programs.cff), differences));
  // The same program as TD under other Differences.
  const int other_differences =
      pdf.add(type1_font("/FontFile " + ref(programs.type1), "/Encoding << /Differences [65 /C] >>"));
  const int with_base = pdf.add(type1_font(
      "/FontFile " + ref(programs.type1), "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /B] >>"));
  // T1 and C1 are written inline, so their key can only come from the font program. The other
  // fonts are references and have an object number of their own.
  const Document document = testing::load_with_fonts(
      pdf, "/T1 " + type1_font("/FontFile " + ref(programs.type1)) + " /C1 " +
               type1_font("/FontFile3 " + ref(programs.cff)) + " /TD " + ref(with_differences) + " /CD " +
               ref(cff_with_differences) + " /TE " + ref(other_differences) + " /TB " + ref(with_base));
  const FontDecoderTable table = page_table(document);
  // Finds a page font by resource name. An unknown name gives a default Object, so a typing error
  // shows up as a wrong key further down.
  const auto font = [&](const char* name) {
    for (const auto& [resource, object] : testing::page_fonts(document)) {
      if (resource == name) return object;
    }
    return Object();
  };
  struct Case {
    const char* font;
    std::uint32_t key;
    Chars codes;
  };
  const Case cases[] = {
      // Without Encoding: the program's encoding, keyed by the program.
      {"T1", std::uint32_t(programs.type1), Chars{{0, "Γ"}, {12, "ﬁ"}, {65, "A"}}},
      {"C1", std::uint32_t(programs.cff), Chars{{0, "Γ"}, {12, "ﬁ"}, {33, "−"}, {65, "A"}}},
      // Differences over the program's encoding, keyed by the font: code 66
      // names a glyph without a character, so the program's entry (none
      // here) does not show through; 33 is replaced.
      {"TD", std::uint32_t(with_differences), Chars{{0, "Γ"}, {12, "ﬁ"}, {33, "!"}, {65, "B"}}},
      {"CD", std::uint32_t(cff_with_differences), Chars{{0, "Γ"}, {12, "ﬁ"}, {33, "!"}, {65, "B"}}},
      {"TE", std::uint32_t(other_differences), Chars{{0, "Γ"}, {12, "ﬁ"}, {65, "C"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    // The key computed from the font must be the one its decoder is stored under, otherwise the
    // decoder would never be found for shown text. TD and TE share a program but differ in
    // Differences, so they need separate keys.
    EXPECT_EQ(cid_font_key(document, font(c.font)), c.key);
    const FontDecoder* decoder = table.find(c.key);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->primary.code_width, 1);
    EXPECT_EQ(testing::chars_of(decoder->primary), c.codes);
  }
  // A named base encoding wins over the program's: no decoder, the program
  // key as before.
  EXPECT_EQ(cid_font_key(document, font("TB")), std::uint32_t(programs.type1));
  // One decoder for each row of cases and none for TB.
  EXPECT_EQ(table.size(), 5u);
}

TEST(BuiltinEncodingDecoders, PlainStandardEncodingAddsNoDecoder) {
  PdfBuilder pdf;
  // The same Encoding line is shown above to parse and to set is_standard, so the empty table
  // expected here does not come from a program that could not be read.
  const int program = pdf.add_stream("", type1_program("/Encoding StandardEncoding def"), true);
  const Document document = testing::load_with_fonts(pdf, "/F1 " + type1_font("/FontFile " + ref(program)));
  EXPECT_EQ(page_table(document).size(), 0u);
}

TEST(BuiltinEncodingDecoders, ShownStringsDecodeThroughTheBuiltinEncoding) {
  PdfBuilder pdf;
  const Programs programs = add_programs(pdf);
  const int font = pdf.add(type1_font("/FontFile " + ref(programs.type1)));
  // The PDF string holds octal escapes: \000 is code 0, \014 is code 12 and A is code 65, the
  // three codes that tex_like_encoding maps to characters.
  const int content = pdf.add_stream("", "BT /F1 10 Tf 72 700 Td (\\000\\014A) Tj ET");
  pdf.add_page_tree({PdfBuilder::page(content, "/Font << /F1 " + ref(font) + " >>")});
  auto document = Document::load(pdf.build());
  ASSERT_TRUE(document);
  const FontDecoderTable table = build_document_font_decoders(*document, std::nullopt);
  auto extraction = extract_text_items(*document, table, std::nullopt, false, std::nullopt);
  ASSERT_TRUE(extraction);
  std::string text;
  // Joining the items keeps the check independent of how extraction splits the string.
  for (const TextItem& item : extraction->items) text += item.text;
  EXPECT_EQ(text, "ΓfiA");  // the ligature comes out NFKC-normalised
}

}  // namespace
}  // namespace folioscope

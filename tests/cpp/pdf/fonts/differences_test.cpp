/*
 * Checks how the /Differences array of a font's encoding becomes a map from one-byte codes to
 * characters. Each test writes font resources as PDF text, loads them into a Document and hands
 * the page's fonts to build_differences_map. The result holds one map per font resource name,
 * leaving out fonts without entries, and a single flag for gid glyph names.
 */
#include "fonts/differences.hpp"

#include <gtest/gtest.h>

#include <map>

#include "pdf_support/font_fixtures.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;

// Probes all 256 codes and keeps those that have a character, so that a whole map can be compared
// at once and an unexpected extra entry fails too. The counter is an int because a one-byte one
// would never reach 256.
std::map<int, char32_t> entries_of(const DifferencesMap& map) {
  std::map<int, char32_t> out;
  for (int code = 0; code < 256; ++code) {
    if (auto character = map.find(static_cast<std::uint8_t>(code))) out[code] = *character;
  }
  return out;
}

struct DifferencesCase {
  const char* label;
  std::string encoding;
  std::optional<std::map<int, char32_t>> expected;  // none: no entry for the font
  bool gid_names = false;
};

// In the first case 32 sets the code, and /space and /a take 32 and 33. /notaglyph gives no entry
// but still uses up 34, so /b lands on 35, and 65 then moves the code for /A.
TEST(Differences, WorkedExamples) {
  const DifferencesCase cases[] = {
      {"names advance the code, unknown ones too", "<< /Differences [32 /space /a /notaglyph /b 65 /A] >>",
       std::map<int, char32_t>{{32, U' '}, {33, U'a'}, {35, U'b'}, {65, U'A'}}},
      {"the code wraps after 255", "<< /Differences [255 /a /b] >>", std::map<int, char32_t>{{255, U'a'}, {0, U'b'}}},
      {"gid names set the flag even without entries", "<< /Differences [1 /gid12 /gid /gidx] >>", std::nullopt, true},
      {"reals, strings and arrays are ignored", "<< /Differences [10 1.5 /a (x) [3] /b] >>",
       std::map<int, char32_t>{{10, U'a'}, {11, U'b'}}},
      {"a later name replaces an earlier one", "<< /Differences [65 /A 65 /B] >>", std::map<int, char32_t>{{65, U'B'}}},
      {"glyph name forms", "<< /Differences [1 /uni20AC /A.sc /u1F600] >>",
       std::map<int, char32_t>{{1, U'\u20AC'}, {2, U'A'}, {3, U'\U0001F600'}}},
      {"a standard encoding by name", "/WinAnsiEncoding", std::nullopt},
      {"no Differences", "<< /BaseEncoding /WinAnsiEncoding >>", std::nullopt},
  };
  for (const DifferencesCase& c : cases) {
    SCOPED_TRACE(c.label);
    PdfBuilder pdf;
    const Document document = testing::load_with_fonts(pdf, "/F1 << /Subtype /Type1 /Encoding " + c.encoding + " >>");
    const FontDifferences result = build_differences_map(document, testing::page_fonts(document));
    // Compared before the branch below, because the gid case expects the flag together with no map
    // at all.
    EXPECT_EQ(result.has_gid_glyph_names, c.gid_names);
    if (!c.expected) {
      EXPECT_TRUE(result.maps.empty());
      continue;
    }
    ASSERT_EQ(result.maps.size(), 1u);
    EXPECT_EQ(entries_of(result.maps.at("F1")), *c.expected);
  }
}

// For /Z the font, its encoding and the array are each objects of their own, reached by reference;
// /A writes everything in place and has no Subtype. Both must give entries, each under its own
// resource name.
TEST(Differences, EncodingAndArrayByReference) {
  PdfBuilder pdf;
  const int array = pdf.add("[66 /B]");
  const int encoding = pdf.add("<< /Differences " + ref(array) + " >>");
  const int font = pdf.add("<< /Subtype /TrueType /Encoding " + ref(encoding) + " >>");
  const Document document = testing::load_with_fonts(pdf, "/Z " + ref(font) + " /A << /Encoding << /Differences [67 /C] >> >>");
  const FontDifferences result = build_differences_map(document, testing::page_fonts(document));
  ASSERT_EQ(result.maps.size(), 2u);
  // The parentheses around the expected map keep the macro from splitting its arguments at the
  // commas inside the braces.
  EXPECT_EQ(entries_of(result.maps.at("Z")), (std::map<int, char32_t>{{66, U'B'}}));
  EXPECT_EQ(entries_of(result.maps.at("A")), (std::map<int, char32_t>{{67, U'C'}}));
  EXPECT_FALSE(result.has_gid_glyph_names);
}

// The names from 65 on take codes 65 to 68; the number 66 then steps back, so /A overwrites what
// /C_D had put there.
TEST(Differences, NamesOfSeveralCharactersKeepThemAll) {
  PdfBuilder pdf;
  const Document document = testing::load_with_fonts(
      pdf, "/F1 << /Subtype /Type1 /Encoding << /Differences [65 /uni00430044 /C_D /f_f_i /a 66 /A] >> >>");
  const FontDifferences result = build_differences_map(document, testing::page_fonts(document));
  const DifferencesMap& map = result.maps.at("F1");
  // Turns a false return of append_text into nullopt, so that a code without an entry can be told
  // from one with empty text.
  auto text_of = [&](std::uint8_t code) {
    std::string text;
    return map.append_text(code, text) ? std::optional<std::string>(text) : std::nullopt;
  };
  EXPECT_EQ(text_of(65), "CD");
  EXPECT_EQ(map.find(65), U'C');  // the first character, for tables of one per code
  EXPECT_EQ(text_of(66), "A");    // a later single name replaces the longer text
  // /f_f_i is expected as the single ligature character U+FB03, not as three letters.
  EXPECT_EQ(text_of(67), "\uFB03");
  EXPECT_EQ(text_of(68), "a");
  EXPECT_EQ(text_of(69), std::nullopt);
}

}  // namespace
}  // namespace folioscope

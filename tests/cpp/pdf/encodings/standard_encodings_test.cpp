/*
 * Table-driven checks of decode_standard, which turns a one-byte code into a character under a
 * chosen encoding, and of standard_encoding_by_name, which turns a name into such an encoding. The
 * rows of the first test favour codes where similar encodings part ways or where nothing is
 * defined. The second test covers only the name lookup and shares no state with the first.
 */
#include "encodings/standard_encodings.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace folioscope {
namespace {

struct EncodingCase {
  StandardEncoding encoding;
  unsigned char code;
  // std::nullopt means the code is undefined, which is not the same as U+0000: PdfDoc code 0 must
  // return a character, code 0x9F must return none.
  std::optional<char32_t> expected;
};

TEST(StandardEncodings, TablesFollowTheEncodingData) {
  const EncodingCase cases[] = {
      {StandardEncoding::Standard, 39, U'\u2019'},   // quoteright, not the ASCII apostrophe
      {StandardEncoding::Standard, 0xA4, U'\u2044'}, // fraction
      {StandardEncoding::Standard, 127, std::nullopt},
      {StandardEncoding::WinAnsi, 0x80, U'\u20AC'},
      {StandardEncoding::WinAnsi, 0x81, U'\u2022'},  // unused codes are bullets
      {StandardEncoding::WinAnsi, 0xAD, U'-'},
      {StandardEncoding::WinAnsi, 31, std::nullopt},
      {StandardEncoding::MacRoman, 0xDB, U'\u00A4'}, // currency, not the Euro
      {StandardEncoding::MacRoman, 0xAD, std::nullopt},
      {StandardEncoding::MacExpert, 0x56, U'\uFB00'},
      {StandardEncoding::PdfDoc, 0, U'\0'},          // code 0 is defined (U+0000)
      {StandardEncoding::PdfDoc, 22, U'\u0016'},
      {StandardEncoding::PdfDoc, 0x8A, U'\u2212'},
      {StandardEncoding::PdfDoc, 0x9F, std::nullopt},
      {StandardEncoding::Symbol, 0x61, U'\u03B1'},
      {StandardEncoding::Symbol, 0xF0, std::nullopt},
      {StandardEncoding::ZapfDingbats, 0x80, U'\u2768'},
  };
  for (const EncodingCase& c : cases) {
    // The code is cast to int because a stream would print an unsigned char as a raw character.
    EXPECT_EQ(decode_standard(c.encoding, c.code), c.expected)
        << static_cast<int>(c.encoding) << " code " << static_cast<int>(c.code);
  }
}

TEST(StandardEncodings, NamesOfTheEncodingsAFontMayGive) {
  EXPECT_EQ(standard_encoding_by_name("WinAnsiEncoding"), StandardEncoding::WinAnsi);
  EXPECT_EQ(standard_encoding_by_name("MacRomanEncoding"), StandardEncoding::MacRoman);
  EXPECT_EQ(standard_encoding_by_name("MacExpertEncoding"), StandardEncoding::MacExpert);
  EXPECT_EQ(standard_encoding_by_name("StandardEncoding"), StandardEncoding::Standard);
  // PdfDoc has a table in decode_standard yet is refused by name. The lower-case name after it is
  // refused because matching is case-sensitive.
  EXPECT_EQ(standard_encoding_by_name("PDFDocEncoding"), std::nullopt);
  EXPECT_EQ(standard_encoding_by_name("winansiencoding"), std::nullopt);
}

}  // namespace
}  // namespace folioscope

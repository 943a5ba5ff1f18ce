#pragma once
// The single-byte encodings of simple fonts: the three named encodings a font
// dictionary may give (WinAnsi, MacRoman, MacExpert), StandardEncoding (the
// built-in encoding of Latin Type 1 fonts), the built-in encodings of the
// Symbol and ZapfDingbats fonts, and PDFDocEncoding (text strings outside
// content streams). The tables are generated from the encoding data files by
// src/encodings/generated/make_standard_encodings.py.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace folioscope {

enum class StandardEncoding { Standard, WinAnsi, MacRoman, MacExpert, PdfDoc, Symbol, ZapfDingbats };

// Code to code point; codes the encoding leaves undefined hold
// `undefined_code_point` (U+FFFF, a noncharacter that no table uses).
using EncodingTable = std::array<char32_t, 256>;
inline constexpr char32_t undefined_code_point = 0xFFFF;

const EncodingTable& standard_encoding_table(StandardEncoding encoding);

// The code point of one code, or none when the encoding leaves it undefined.
inline std::optional<char32_t> decode_standard(StandardEncoding encoding, unsigned char code) {
  char32_t value = standard_encoding_table(encoding)[code];
  if (value == undefined_code_point) return std::nullopt;
  return value;
}

// The codes that the PDF's MacRomanEncoding leaves undefined and Mac OS
// Roman gives a character (the mathematical signs and Greek letters of 0xAD
// to 0xD7), with that character. 0xF0, the private-use Apple logo, is left
// out.
std::span<const std::pair<std::uint8_t, char32_t>> mac_os_roman_only_characters();

// The encoding a font dictionary's "Encoding" (or "BaseEncoding") name
// stands for: "StandardEncoding", "WinAnsiEncoding", "MacRomanEncoding" or
// "MacExpertEncoding"; none for any other name.
std::optional<StandardEncoding> standard_encoding_by_name(std::string_view name);

}  // namespace folioscope

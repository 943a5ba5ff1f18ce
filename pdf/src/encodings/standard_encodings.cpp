/*
 * Answers from constant tables held in the functions themselves, one searched by name and one
 * handed out whole, with no state that changes between calls.
 */
#include "encodings/standard_encodings.hpp"

#include <utility>

namespace folioscope {

std::optional<StandardEncoding> standard_encoding_by_name(std::string_view name) {
  static constexpr std::pair<std::string_view, StandardEncoding> names[] = {
      {"StandardEncoding", StandardEncoding::Standard},
      {"WinAnsiEncoding", StandardEncoding::WinAnsi},
      {"MacRomanEncoding", StandardEncoding::MacRoman},
      {"MacExpertEncoding", StandardEncoding::MacExpert},
  };
  for (const auto& [text, encoding] : names) {
    // The match is exact and case-sensitive, so "winansiencoding" gives none.
    if (text == name) return encoding;
  }
  return std::nullopt;
}

std::span<const std::pair<std::uint8_t, char32_t>> mac_os_roman_only_characters() {
  static constexpr std::pair<std::uint8_t, char32_t> characters[] = {
      {0xAD, U'\u2260'}, {0xB0, U'\u221E'}, {0xB2, U'\u2264'}, {0xB3, U'\u2265'}, {0xB6, U'\u2202'},
      {0xB7, U'\u2211'}, {0xB8, U'\u220F'}, {0xB9, U'\u03C0'}, {0xBA, U'\u222B'}, {0xBD, U'\u2126'},
      {0xC3, U'\u221A'}, {0xC5, U'\u2248'}, {0xC6, U'\u2206'}, {0xD7, U'\u25CA'},
  };
  // The table has static storage, so the span stays valid after the call returns.
  return characters;
}

}  // namespace folioscope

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
    if (text == name) return encoding;
  }
  return std::nullopt;
}

}  // namespace folioscope

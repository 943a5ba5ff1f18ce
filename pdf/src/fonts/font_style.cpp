#include "pdf/fonts/font_style.hpp"

#include <string>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/utf8.hpp"

namespace folioscope {

namespace {

std::string lower_case(std::string_view name) {
  // ASCII names lower-case the same by the root rules and by ASCII alone.
  if (quorvane::is_ascii(name)) {
    std::string lower(name);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
  }
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  for (std::string_view needle : needles) {
    if (text.find(needle) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool is_bold_font_name(std::string_view name) {
  const std::string lower = lower_case(name);
  if (contains_any(lower, {"bold", "-bd", "_bd", "black", "heavy", "demibold", "semibold", "demi-bold", "semi-bold",
                           "extrabold", "ultrabold"})) {
    return true;
  }
  // "Medium" weights count as bold, except in the italic of a medium face.
  return lower.find("medium") != std::string::npos && lower.find("mediumitalic") == std::string::npos;
}

bool is_italic_font_name(std::string_view name) {
  // "-it" also matches at the start of longer words (Garamond-ITCBook).
  return contains_any(lower_case(name), {"italic", "oblique", "-it", "_it", "slant", "inclined", "kursiv"});
}

}  // namespace folioscope

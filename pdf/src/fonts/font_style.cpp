#include "fonts/font_style.hpp"

#include <string>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/utf8.hpp"

namespace folioscope {

namespace {

// The name in lower case by the root rules; only for names beyond ASCII.
std::string lower_case(std::string_view name) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }


// Calls `judge` with a test of whether the name, in lower case, holds a
// needle.
template <typename Judge>
bool judge_lower_case(std::string_view name, Judge judge) {
  if (quorvane::is_ascii(name)) {
    return judge([name](std::string_view needle) { return contains_ascii_lower(name, needle); });
  }
  const std::string lower = lower_case(name);
  return judge([&lower](std::string_view needle) { return lower.find(needle) != std::string::npos; });
}

template <typename Holds>
bool holds_any(const Holds& holds, std::initializer_list<std::string_view> needles) {
  for (std::string_view needle : needles) {
    if (holds(needle)) return true;
  }
  return false;
}

}  // namespace

bool contains_ascii_lower(std::string_view text, std::string_view needle) {
  for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
    std::size_t matched = 0;
    while (matched < needle.size() && ascii_lower(text[at + matched]) == needle[matched]) ++matched;
    if (matched == needle.size()) return true;
  }
  return false;
}

bool is_bold_font_name(std::string_view name) {
  return judge_lower_case(name, [](const auto& holds) {
    if (holds_any(holds, {"bold", "-bd", "_bd", "black", "heavy", "demibold", "semibold", "demi-bold", "semi-bold",
                          "extrabold", "ultrabold"})) {
      return true;
    }
    // "Medium" weights count as bold, except in the italic of a medium face.
    return holds("medium") && !holds("mediumitalic");
  });
}

bool is_monospace_font_name(std::string_view name) {
  return judge_lower_case(name, [](const auto& holds) {
    return holds_any(holds, {"courier", "consolas", "monaco", "menlo", "mono", "fixed", "terminal", "typewriter",
                             "source code", "fira code", "jetbrains", "inconsolata"});
  });
}

bool is_italic_font_name(std::string_view name) {
  // "-it" also matches at the start of longer words (Garamond-ITCBook).
  return judge_lower_case(name, [](const auto& holds) {
    return holds_any(holds, {"italic", "oblique", "-it", "_it", "slant", "inclined", "kursiv"});
  });
}

}  // namespace folioscope

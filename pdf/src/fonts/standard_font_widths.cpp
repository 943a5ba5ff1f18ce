/*
 * Finds the standard font that a PDF base font name stands for, and looks up character widths in a
 * font's metrics. A name loses its subset tag, is split at the first comma or hyphen, and its
 * front part is matched against the family table. Known style words are then struck from the rest,
 * and the name is accepted only if nothing remains. The width lookup is a separate step that takes
 * the resulting font.
 */
#include "fonts/standard_font_widths.hpp"

#include <algorithm>
#include <string>

namespace folioscope {

namespace {

enum class Family : std::uint8_t { Courier, Helvetica, Times, Symbol, ZapfDingbats };

struct FamilyName {
  std::string_view name;  // lower case, without spaces
  Family family;
};

// Names are compared whole, so each must be spelled as lower_without_spaces would leave it. Keep
// the array size equal to the number of rows: a spare row would have an empty name and match a
// font name such as "-Bold".
constexpr std::array<FamilyName, 13> families = {{
    {"courier", Family::Courier},
    {"couriernew", Family::Courier},
    {"couriernewps", Family::Courier},
    {"couriernewpsmt", Family::Courier},
    {"helvetica", Family::Helvetica},
    {"arial", Family::Helvetica},
    {"arialmt", Family::Helvetica},
    {"times", Family::Times},
    {"timesnewroman", Family::Times},
    {"timesnewromanps", Family::Times},
    {"timesnewromanpsmt", Family::Times},
    {"symbol", Family::Symbol},
    {"zapfdingbats", Family::ZapfDingbats},
}};

// The words a style suffix may hold besides bold and italic, which change
// nothing of the widths.
constexpr std::array<std::string_view, 5> plain_style_words = {"roman", "regular", "normal", "psmt", "mt"};

std::string lower_without_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ') continue;
    // Only ASCII letters are folded, whatever the locale; other bytes pass unchanged.
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// Removes every occurrence of `word` from `text`; true when there was one.
bool take_word(std::string& text, std::string_view word) {
  bool found = false;
  // The search restarts at the beginning, so a word formed by joining the pieces around a cut is
  // removed too. `word` must not be empty, or the loop would never end.
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word)) {
    text.erase(at, word.size());
    found = true;
  }
  return found;
}

std::string_view without_subset_tag(std::string_view name) {
  // The size test leaves at least one character after the tag: "ABCDEF+Arial" gives "Arial".
  if (name.size() > 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
    return name.substr(7);
  return name;
}

// Each text family lists its regular, bold, italic and bold italic faces in
// that order.
StandardFont styled(Family family, bool bold, bool italic) {
  // Bold adds 1 and italic 2, so bold italic is 3 past the family's regular face. Reordering the
  // StandardFont enumerators would break this.
  const auto offset = static_cast<std::uint8_t>((bold ? 1 : 0) + (italic ? 2 : 0));
  const auto from = [offset](StandardFont first) {
    return static_cast<StandardFont>(static_cast<std::uint8_t>(first) + offset);
  };
  switch (family) {
    case Family::Courier: return from(StandardFont::Courier);
    case Family::Helvetica: return from(StandardFont::Helvetica);
    case Family::Times: return from(StandardFont::TimesRoman);
    case Family::Symbol: return StandardFont::Symbol;
    case Family::ZapfDingbats: return StandardFont::ZapfDingbats;
  }
  return StandardFont::Courier;
}

}  // namespace

std::optional<StandardFont> standard_font_named(std::string_view base_font) {
  const std::string_view name = without_subset_tag(base_font);
  const std::size_t cut = name.find_first_of(",-");
  const std::string family_name = lower_without_spaces(name.substr(0, cut));
  const auto family = std::find_if(families.begin(), families.end(),
                                   [&](const FamilyName& entry) { return entry.name == family_name; });
  if (family == families.end()) return std::nullopt;
  // The separator stays in the style text and is struck out below. The npos case needs its own
  // branch because substr would throw on it.
  std::string style = cut == std::string_view::npos ? std::string() : lower_without_spaces(name.substr(cut));
  const bool bold = take_word(style, "bold");
  const bool italic = take_word(style, "italic") || take_word(style, "oblique");
  // "psmt" is tried before "mt", which would otherwise leave a stray "ps" behind.
  for (std::string_view word : plain_style_words) take_word(style, word);
  take_word(style, ",");
  take_word(style, "-");
  // An unknown word refuses the font: "Helvetica-Narrow" leaves "narrow", and plain Helvetica
  // widths would not fit it.
  if (!style.empty()) return std::nullopt;
  const bool symbolic = family->family == Family::Symbol || family->family == Family::ZapfDingbats;
  if (symbolic && (bold || italic)) return std::nullopt;
  return styled(family->family, bold, italic);
}

std::optional<std::uint16_t> standard_character_width(StandardFont font, char32_t character) {
  const std::span<const CharacterWidth> characters = standard_font_metrics(font).characters;
  // The binary search needs the metrics sorted by ascending character. It stops at the first entry
  // not below the one sought, hence the equality check after it.
  const auto found = std::lower_bound(characters.begin(), characters.end(), character,
                                      [](const CharacterWidth& entry, char32_t c) { return entry.character < c; });
  if (found == characters.end() || found->character != character) return std::nullopt;
  return found->width;
}

}  // namespace folioscope

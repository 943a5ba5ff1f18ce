#pragma once
// The Encoding Differences of simple fonts: one-byte codes mapped to the
// characters their glyph names stand for, read for the content interpreter
// at the start of every page and form XObject.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/font_resources.hpp"
#include "reader/reader.hpp"

namespace folioscope {

// One-byte code to the text of its glyph name (one character, or several for
// a name such as "f_f_i" spelt out or "uni00430044"), or to no text at all (a
// glyph that is drawn but reads as nothing, such as a TeX accent).
class DifferencesMap {
 public:
  // The code's character, the first of its text when it has several: what a
  // table of one character per code (widths, encodings) takes.
  std::optional<char32_t> find(std::uint8_t code) const {
    if (!present_[code]) return std::nullopt;
    return characters_[code];
  }
  // Appends the code's whole text; false when it has none.
  bool append_text(std::uint8_t code, std::string& out) const;
  void set(std::uint8_t code, char32_t character) {
    characters_[code] = character;
    present_.set(code);
    textless_.reset(code);
    own_code_.reset(code);
    forget_longer_text(code);
  }
  // `text` is UTF-8; empty text sets nothing.
  void set(std::uint8_t code, std::string_view text);
  void set_textless(std::uint8_t code) {
    present_.reset(code);
    textless_.set(code);
    own_code_.reset(code);
    forget_longer_text(code);
  }
  // A code whose glyph name no rule resolves: the font's encoding reads it
  // as the character of the code itself rather than as its base encoding's.
  // It is no entry (`find` and `append_text` give nothing for it), so a
  // string is not read through the Differences for it alone.
  void set_own_code(std::uint8_t code) {
    present_.reset(code);
    textless_.reset(code);
    own_code_.set(code);
    forget_longer_text(code);
  }
  bool reads_as_own_code(std::uint8_t code) const { return own_code_[code]; }
  bool has_own_codes() const { return own_code_.any(); }
  // True for a code set to no text: it gives nothing, not its own byte.
  bool textless(std::uint8_t code) const { return textless_[code]; }
  std::size_t size() const { return present_.count() + textless_.count(); }
  bool empty() const { return present_.none() && textless_.none(); }

 private:
  void forget_longer_text(std::uint8_t code);

  std::array<char32_t, 256> characters_{};
  std::bitset<256> present_;
  std::bitset<256> textless_;
  std::bitset<256> own_code_;
  // The codes whose text is more than one character (few in any font).
  std::vector<std::pair<std::uint8_t, std::string>> longer_texts_;
};

// Whether a code that nothing names reads as its own Latin-1 character:
// printable codes only, so that a control code never becomes text.
bool reads_as_own_latin1(std::uint8_t code);

struct FontDifferences {
  // Resource name (UTF-8, invalid sequences replaced by U+FFFD) to the
  // font's Differences; only fonts with at least one entry or code read as
  // itself.
  std::unordered_map<std::string, DifferencesMap> maps;
  // True when some font's Differences name a glyph "gid" followed by digits
  // (the names of subset fonts whose codes are glyph ids).
  bool has_gid_glyph_names = false;
};

// The Differences of every font whose Encoding is a dictionary (held directly
// or by reference) with a Differences array; Type 3 fonts read coded names
// (see `parse_differences`).
FontDifferences build_differences_map(const Document& document, const FontResources& fonts);

// The map of one Encoding dictionary and the count of its "gid" glyph names;
// none when it has no Differences array. With `coded_names` (the encoding of
// a Type 3 font) a name "a" followed by a decimal code ("a65") stands for the
// character of that code in the TeX text layout that the font's coded names
// point to, as bitmap-font drivers write them, rather than for the Dingbats
// glyph of the standard glyph list: codes that the layout leaves to accents
// (and every code outside ASCII when no layout shows) give no text. There a
// name that no glyph-name rule resolves ("/224", "/zq") stands for the
// character of its own code read as Latin-1 (printable codes only). Other
// simple fonts read such a name the same way, but through their encoding
// only (`DifferencesMap::set_own_code`): their other codes keep their base
// encoding's characters in the strings that show it.
std::optional<std::pair<DifferencesMap, std::uint32_t>> parse_differences(const Document& document,
                                                                          const Object& encoding,
                                                                          bool coded_names = false);

// The codes that an Encoding dictionary's Differences array names a glyph
// for, whether or not the name resolves to a character.
std::bitset<256> differences_named_codes(const Object& encoding);

}  // namespace folioscope

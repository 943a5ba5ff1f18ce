#include "encodings/tex_text_layouts.hpp"

#include <array>

namespace folioscope {

namespace {

// No character: an accent (drawn over or under the next letter, whose text
// stands alone) or a mark that is no text.
constexpr char32_t none = 0;

// The dotless i and j of both layouts carry an accent drawn beside them;
// with the accent giving nothing they read as the plain letters.
constexpr char32_t dotless_i = U'i';
constexpr char32_t dotless_j = U'j';

// Codes 0 to 31 of T1.
constexpr std::array<char32_t, 32> t1_low = {
    none,     none,     none,     none,     none,     none,     none,     none,      // accents
    none,     none,     none,     none,     none,                                  // accents
    U'\u201A', U'\u2039', U'\u203A',                                              // quotesinglbase, guilsingl
    U'\u201C', U'\u201D', U'\u201E', U'\u00AB', U'\u00BB', U'\u2013', U'\u2014',  // quotes, guillemets, dashes
    none,      none,                                                             // boundary mark, per-mille zero
    dotless_i, dotless_j,
    U'\uFB00', U'\uFB01', U'\uFB02', U'\uFB03', U'\uFB04',  // ff fi fl ffi ffl
};

// Codes 0 to 31 of OT1.
constexpr std::array<char32_t, 32> ot1_low = {
    U'\u0393', U'\u0394', U'\u0398', U'\u039B', U'\u039E', U'\u03A0', U'\u03A3', U'\u03A5',  // Greek capitals
    U'\u03A6', U'\u03A8', U'\u03A9',
    U'\uFB00', U'\uFB01', U'\uFB02', U'\uFB03', U'\uFB04',  // ff fi fl ffi ffl
    dotless_i, dotless_j,
    none,      none,      none,      none,      none,      none,      none,  // accents
    U'\u00DF', U'\u00E6', U'\u0153', U'\u00F8', U'\u00C6', U'\u0152', U'\u00D8',  // ß æ œ ø Æ Œ Ø
};

// Codes 128 to 191 of T1: accented letters (capitals, then small ones) and
// a few signs; 192 to 255 follow Latin-1 but for the four below.
constexpr std::array<char32_t, 64> t1_high = {
    U'\u0102', U'\u0104', U'\u0106', U'\u010C', U'\u010E', U'\u011A', U'\u0118', U'\u011E',
    U'\u0139', U'\u013D', U'\u0141', U'\u0143', U'\u0147', U'\u014A', U'\u0150', U'\u0154',
    U'\u0158', U'\u015A', U'\u0160', U'\u015E', U'\u0164', U'\u0162', U'\u0170', U'\u016E',
    U'\u0178', U'\u0179', U'\u017D', U'\u017B', U'\u0132', U'\u0130', U'\u0111', U'\u00A7',
    U'\u0103', U'\u0105', U'\u0107', U'\u010D', U'\u010F', U'\u011B', U'\u0119', U'\u011F',
    U'\u013A', U'\u013E', U'\u0142', U'\u0144', U'\u0148', U'\u014B', U'\u0151', U'\u0155',
    U'\u0159', U'\u015B', U'\u0161', U'\u015F', U'\u0165', U'\u0163', U'\u0171', U'\u016F',
    U'\u00FF', U'\u017A', U'\u017E', U'\u017C', U'\u0133', U'\u00A1', U'\u00BF', U'\u00A3',
};

struct CodeCharacter {
  std::uint8_t code;
  char32_t character;
};

// The codes of 192 and above where T1 departs from Latin-1.
constexpr std::array<CodeCharacter, 4> t1_latin1_departures = {{
    {215, U'\u0152'},  // OE
    {223, U'\u1E9E'},  // the capital SS
    {247, U'\u0153'},  // oe
    {255, U'\u00DF'},  // germandbls
}};

// T1 sets its soft hyphen at 127; in OT1 the code is an accent (dieresis).
constexpr char32_t t1_code_127 = U'-';

constexpr unsigned first_t1_only = 27;  // ff, fi, fl, ffi, ffl of T1: 27 to 31
constexpr unsigned last_low_code = 31;
constexpr unsigned first_ot1_ligature = 11;  // ff, fi, fl, ffi, ffl of OT1: 11 to 15
constexpr unsigned last_ot1_ligature = 15;
constexpr unsigned first_high_code = 128;

std::optional<char32_t> present(char32_t character) {
  if (character == none) return std::nullopt;
  return character;
}

std::optional<char32_t> t1_high_character(std::uint8_t code) {
  if (code < 192) return t1_high[code - first_high_code];
  for (const CodeCharacter& departure : t1_latin1_departures) {
    if (departure.code == code) return departure.character;
  }
  return static_cast<char32_t>(code);
}

}  // namespace

TexLayout tex_layout_of(const std::bitset<256>& named_codes) {
  for (unsigned code = first_t1_only; code < named_codes.size(); ++code) {
    if (named_codes[code] && (code <= last_low_code || code >= first_high_code)) return TexLayout::T1;
  }
  for (unsigned code = first_ot1_ligature; code <= last_ot1_ligature; ++code) {
    if (named_codes[code]) return TexLayout::OT1;
  }
  return TexLayout::Unknown;
}

std::optional<char32_t> tex_code_character(TexLayout layout, std::uint8_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<char32_t>(code);
  if (layout == TexLayout::Unknown) return std::nullopt;
  if (code <= last_low_code) return present(layout == TexLayout::T1 ? t1_low[code] : ot1_low[code]);
  if (layout != TexLayout::T1) return std::nullopt;
  if (code == 0x7F) return t1_code_127;
  return t1_high_character(code);
}

}  // namespace folioscope

#pragma once
// The two layouts of TeX text fonts, as bitmap-font drivers write them into
// Type 3 fonts whose glyph names are "a" followed by the decimal code ("a28").
// Codes 32 to 126 are ASCII in both; the codes below 32, code 127 and the
// codes of 128 and above are the layout's own: T1 (the Cork layout: accents,
// quotes, guillemets, dashes and the ff/fi/fl/ffi/ffl ligatures below 32,
// accented letters above 127) or OT1 (the original layout: Greek capitals,
// ligatures, dotless i and j, accents and foreign letters below 32).
#include <bitset>
#include <cstdint>
#include <optional>

namespace folioscope {

enum class TexLayout : std::uint8_t { Unknown, T1, OT1 };

// The layout of a font from the codes its glyph names name: T1 when it names
// any of 27 to 31 (T1's ligatures) or any code of 128 and above (which OT1
// lacks); OT1 when it names any of 11 to 15 (OT1's ligatures) and none of
// those; otherwise unknown.
TexLayout tex_layout_of(const std::bitset<256>& named_codes);

// The character of a code under the layout: ASCII for 32 to 126, the
// layout's own character elsewhere. None for a code the layout leaves to an
// accent or to a glyph that is no text (a boundary mark), and for every code
// outside 32 to 126 when the layout is unknown.
std::optional<char32_t> tex_code_character(TexLayout layout, std::uint8_t code);

}  // namespace folioscope

#pragma once
// Glyph widths of the fonts of one Font resource dictionary, read for the
// content interpreter at the start of every page and form XObject. Nothing is
// reported: a font whose widths cannot be read gets no entry, and a value
// that is missing or of the wrong kind takes its default.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cmap/cid_cmap.hpp"
#include "fonts/code_widths.hpp"
#include "fonts/font_resources.hpp"
#include "reader/reader.hpp"

namespace folioscope {

struct FontWidths {
  // Code (one-byte code of a simple font, CID of a Type0 font) to width in
  // glyph units.
  CodeWidths widths;
  // The predefined CMap that a Type0 font's codes are read through (null:
  // each two-byte code is its CID): it splits a string into codes by its
  // codespace and gives each code the CID whose width it has.
  std::shared_ptr<const CidCMap> cmap;
  // Glyph units to text space: 0.001, or |FontMatrix[0]| of a simple font.
  float scale = 0.001F;
  // The width of a code without entry: the descendant's DW (1000 when
  // absent) for Type0 fonts, 0 for simple fonts.
  std::uint16_t default_width = 0;
  // The width of a word space in glyph units.
  std::uint16_t space_width = 0;
  // Writing mode of a Type0 font (1: vertical, from its /WMode or its
  // CMap's); 0 for simple fonts.
  std::uint8_t wmode = 0;
  // How far a glyph of a vertical font moves the pen down the page, in
  // glyph units: the second number of the descendant's DW2 (1000 when
  // absent).
  std::uint16_t vertical_advance = 1000;
  // True for Type0 fonts, whose strings hold two-byte codes.
  bool is_cid = false;
};

// Resource name (its bytes as UTF-8, invalid sequences replaced by U+FFFD)
// to widths.
using FontWidthMap = std::unordered_map<std::string, FontWidths>;

// Every font whose Subtype is Type0, Type1, Type3, MMType1 or TrueType and
// whose widths can be read (a Type1, MMType1 or TrueType font without a
// Widths array that names a standard font is measured with that font's
// widths); names that decode to the same text keep the
// later one in byte order.
FontWidthMap build_font_width_map(const Document& document, const FontResources& fonts);

// The widths of a Type0 font from its first descendant's DW and W.
std::optional<FontWidths> read_type0_widths(const Document& document, const Object& font);

// The widths of a simple font from FirstChar, LastChar, Widths and
// FontMatrix.
std::optional<FontWidths> read_simple_font_widths(const Document& document, const Object& font);

// The widths of a simple font that names one of the standard fonts (or an
// alias of one) in its BaseFont, under the font's encoding; none for other
// fonts.
std::optional<FontWidths> read_standard_font_widths(const Document& document, const Object& font);

// Calls visit(code) for every code of a shown string in the font: single
// bytes for a simple font; for a Type0 font, the codes its CMap's codespace
// splits the bytes into (a code's key is its last two bytes), or big-endian
// byte pairs without a CMap (an odd last byte is ignored).
template <typename Visit>
void for_each_code(std::string_view bytes, const FontWidths& font, Visit&& visit) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (!font.is_cid) {
    for (std::size_t i = 0; i < bytes.size(); ++i) visit(std::uint16_t{data[i]});
  } else if (!font.cmap) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) visit(static_cast<std::uint16_t>(data[i] << 8 | data[i + 1]));
  } else {
    for_each_cmap_code(*font.cmap, bytes, [&visit](std::uint16_t code, std::size_t) { visit(code); });
  }
}

// The number of codes of a shown string in the font, as for_each_code
// splits it.
std::size_t code_count(std::string_view bytes, const FontWidths& font);

// The width of a code the font's CMap reads from its files on demand, else
// the default width.
[[gnu::cold]] std::uint16_t width_through_file_cids(const FontWidths& font, std::uint16_t code);

// The width of one code in glyph units: its entry (through its CID when the
// font reads codes through a CMap), else the default width.
inline std::uint16_t width_of_code(const FontWidths& font, std::uint16_t code) {
  if (font.widths.empty()) return font.default_width;
  if (font.cmap) {
    const std::uint16_t* cid = font.cmap->cids.find(code);
    if (cid == nullptr) return font.cmap->file_cids ? width_through_file_cids(font, code) : font.default_width;
    code = *cid;
  }
  return font.widths.find(code).value_or(font.default_width);
}

// True for the name of a predefined CMap whose codes are Unicode values
// (UniGB-UCS2-H, UniJIS-UTF16-V, ...): a string of such a font holds
// UTF-16 text, not CIDs.
bool is_unicode_cmap_name(std::string_view name);

// Makes the widths of a Type0 font read its codes through `cmap` (its
// predefined Encoding CMap; null leaves them as they are). The word space
// becomes the width of the CID that the CMap shows for the space code, when
// the W array gives that CID one.
void read_codes_through(FontWidths& widths, std::shared_ptr<const CidCMap> cmap);

// The name of the predefined CMap that a Type0 font's Encoding names, other
// than Identity-H and Identity-V (lossy UTF-8); none for any other font.
std::optional<std::string> predefined_cmap_name(const Object& font);

}  // namespace folioscope

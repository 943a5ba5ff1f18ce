#pragma once
// Code-to-Unicode maps derived from the bytes of an embedded font program:
// the Unicode code point of every glyph (from the program's Unicode and
// Windows Symbol cmap subtables, else from its glyph names), and from that a
// map keyed by one-byte code for simple fonts or by glyph id for Identity
// CID fonts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "cmap/to_unicode_map.hpp"
#include "fonts/font_program.hpp"

namespace folioscope {

// Glyph id to the Unicode code point the glyph represents. Never empty when
// returned.
class GlyphMap {
 public:
  explicit GlyphMap(unsigned glyph_count) : code_points_(glyph_count, absent) {}
  std::optional<char32_t> find(std::uint32_t glyph) const {
    if (glyph >= code_points_.size() || code_points_[glyph] == absent) return std::nullopt;
    return code_points_[glyph];
  }
  // Enters `code_point` for `glyph` unless the glyph has one already.
  void add_if_absent(std::uint32_t glyph, char32_t code_point) {
    if (glyph >= code_points_.size() || code_points_[glyph] != absent) return;
    code_points_[glyph] = code_point;
    ++count_;
  }
  std::size_t size() const { return count_; }
  std::size_t glyph_count() const { return code_points_.size(); }

 private:
  static constexpr char32_t absent = 0xFFFFFFFF;
  std::vector<char32_t> code_points_;
  std::size_t count_ = 0;
};

// The code point of every glyph: the first one found for it in the Unicode
// subtables (platform 0; platform 3 encodings 1 and 10) and the Windows Symbol
// subtable (platform 3 encoding 0), in table order; without any, the glyph
// names resolved through the glyph list. None when nothing maps.
std::optional<GlyphMap> truetype_gid_unicode_map(const FontProgram& program);

// Glyph id to text (code_width 2), for Identity-encoded CID fonts whose CIDs
// are glyph ids (or become them through a CIDToGIDMap).
std::optional<ToUnicodeMap> cid_unicode_via_truetype(std::string_view program_bytes);

// One-byte code to text (code_width 1) for simple fonts: through the
// program's Macintosh Roman, else Windows Symbol, else Windows Unicode
// subtable; without one of those, codes are taken as glyph ids and the glyph
// names (ligature names such as "f_f_i" included) fill what the cmap did not.
std::optional<ToUnicodeMap> font_program_glyph_map(std::string_view program_bytes);

// What the glyph names of a TrueType program say about its one-byte codes
// when the codes select its glyphs directly: a program without a Unicode
// subtable, whose Macintosh Roman (else Windows Symbol) subtable picks each
// code's glyph. With a Unicode subtable a font's encoding picks glyphs by
// character instead, and says what they are.
struct CodeSelectedGlyphs {
  bool selects_by_code = false;  // the program picks glyphs by code
  // Code to the text of its glyph's name (code_width 1; ligature names
  // included); none when no glyph the codes reach has a name the glyph list
  // knows.
  std::optional<ToUnicodeMap> names;
};

// None when the bytes are no font program.
std::optional<CodeSelectedGlyphs> code_selected_glyphs(std::string_view program_bytes);

}  // namespace folioscope

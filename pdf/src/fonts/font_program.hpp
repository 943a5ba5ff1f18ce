#pragma once
// An embedded font program (FontFile2 / FontFile3 stream content) read with
// FreeType. Only sfnt files are accepted: TrueType, OpenType with CFF outlines
// ("OTTO"), Apple "true" fonts and collections ("ttcf", of which the first
// font is used). The tag is checked before FreeType sees the bytes, so a bare
// CFF or Type 1 program is refused here rather than half-read.
//
// Each thread keeps its own FreeType library; a FontProgram must be used and
// destroyed on the thread that parsed it. It reads the caller's bytes in
// place: they must outlive it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FT_FaceRec_;

namespace folioscope {

// One subtable of the font's cmap table.
struct CmapSubtable {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  int format = 0;  // 0, 2, 4, 6, 8, 10, 12, 13 or 14
  int index = 0;   // position among the face's subtables
};

// True when `bytes` begin with an sfnt tag: version 0x00010000, "OTTO",
// "true" or "ttcf".
bool has_sfnt_tag(std::string_view bytes);

// The glyph names that the one-byte codes of a bare CFF program select
// through the program's own encoding (a custom Encoding, or the standard or
// expert encoding through the charset); empty where a code selects no glyph.
struct CffEncodingNames {
  std::array<std::string, 256> names;
  bool is_standard = false;  // the program uses the standard encoding
};

// None unless `bytes` hold a CFF program (major version 1) that FreeType
// opens and that is not CID-keyed, and its encoding selects some glyph.
std::optional<CffEncodingNames> cff_encoding_glyph_names(std::string_view bytes);

class FontProgram {
 public:
  // None when the bytes are no sfnt font file FreeType can open.
  static std::optional<FontProgram> parse(std::string_view bytes);

  // At least 1.
  unsigned glyph_count() const;
  // In table order.
  const std::vector<CmapSubtable>& subtables() const { return subtables_; }
  // The subtable's glyph for `code`, or none. Glyph 0 (the missing glyph)
  // counts as none in every format.
  std::optional<std::uint16_t> glyph_for_code(const CmapSubtable& subtable, std::uint32_t code) const;
  // Calls `visit(code, glyph)` for the codes the subtable maps to a glyph
  // other than 0, ascending, up to and including `last_code`, until `visit`
  // returns false or `budget` codes were visited. Formats 8 and 14 visit
  // nothing. Returns the number visited.
  std::size_t visit_codes(const CmapSubtable& subtable, std::uint32_t last_code, std::size_t budget,
                          const std::function<bool(std::uint32_t code, std::uint16_t glyph)>& visit) const;
  // The glyph's name from the post table (TrueType outlines) or the CFF
  // charset (CFF outlines); none when the font has no names or the name is
  // empty.
  std::optional<std::string> glyph_name(std::uint16_t glyph) const;

 private:
  struct FaceDeleter {
    void operator()(FT_FaceRec_* face) const;
  };
  explicit FontProgram(FT_FaceRec_* face);
  bool select(const CmapSubtable& subtable) const;

  std::unique_ptr<FT_FaceRec_, FaceDeleter> face_;
  std::vector<CmapSubtable> subtables_;
};

}  // namespace folioscope

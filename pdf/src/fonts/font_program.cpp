/*
 * Opens embedded font bytes with FreeType by two separate paths. For a bare CFF program, a face is
 * opened just long enough to copy out the glyph names its own encoding gives the 256 one-byte
 * codes. For an sfnt file, parsing checks the tag, opens a face and hands it to an object that
 * lists the cmap subtables and keeps the face for later lookups. Both paths draw on one library
 * per thread. Lookups by code first make the requested subtable the face's active charmap, so they
 * share that state even though the methods are const.
 */
#include "fonts/font_program.hpp"

#include <array>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H

namespace folioscope {

namespace {

// One FreeType library per thread: FreeType libraries are not thread-safe,
// and a font is parsed and read on one thread.
FT_Library thread_library() {
  struct Library {
    FT_Library handle = nullptr;
    bool failed = false;
    ~Library() {
      // Runs at thread exit and also discards faces still open on this library, so they must be
      // closed earlier.
      if (handle) FT_Done_FreeType(handle);
    }
  };
  thread_local Library library;
  // A failed start is remembered, so later calls on this thread return null at once instead of
  // trying again.
  if (!library.handle && !library.failed && FT_Init_FreeType(&library.handle) != 0) {
    library.handle = nullptr;
    library.failed = true;
  }
  return library.handle;
}

struct FaceCloser {
  void operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }
};
using OwnedFace = std::unique_ptr<FT_FaceRec_, FaceCloser>;

// The face's charmap for the program's own encoding (Adobe platform).
FT_CharMap adobe_charmap(FT_Face face) {
  // The first Adobe charmap wins; others, such as a Unicode one, are passed over because their
  // codes are not the program's own.
  for (int i = 0; i < face->num_charmaps; ++i) {
    const FT_Encoding encoding = face->charmaps[i]->encoding;
    if (encoding == FT_ENCODING_ADOBE_CUSTOM || encoding == FT_ENCODING_ADOBE_STANDARD ||
        encoding == FT_ENCODING_ADOBE_EXPERT) {
      return face->charmaps[i];
    }
  }
  return nullptr;
}

std::string glyph_name_of(FT_Face face, FT_UInt glyph) {
  std::array<char, 256> buffer{};
  if (FT_Get_Glyph_Name(face, glyph, buffer.data(), static_cast<FT_UInt>(buffer.size())) != 0) return {};
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace

std::optional<CffEncodingNames> cff_encoding_glyph_names(std::string_view bytes) {
  if (bytes.size() < 4 || bytes[0] != 1 || has_sfnt_tag(bytes)) return std::nullopt;
  FT_Library library = thread_library();
  if (!library) return std::nullopt;
  FT_Face raw = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0,
                         &raw) != 0) {
    return std::nullopt;
  }
  // From here on each early return closes the face.
  OwnedFace face(raw);
  const char* format = FT_Get_Font_Format(raw);
  if (format == nullptr || std::strcmp(format, "CFF") != 0 || FT_IS_CID_KEYED(raw) || !FT_HAS_GLYPH_NAMES(raw)) {
    return std::nullopt;
  }
  FT_CharMap charmap = adobe_charmap(raw);
  if (charmap == nullptr || FT_Set_Charmap(raw, charmap) != 0) return std::nullopt;
  CffEncodingNames result;
  result.is_standard = charmap->encoding == FT_ENCODING_ADOBE_STANDARD;
  bool any = false;
  for (FT_ULong code = 0; code < result.names.size(); ++code) {
    const FT_UInt glyph = FT_Get_Char_Index(raw, code);
    // Codes without a usable glyph keep the empty name they started with.
    if (glyph == 0 || glyph >= static_cast<FT_UInt>(raw->num_glyphs)) continue;
    result.names[code] = glyph_name_of(raw, glyph);
    any = any || !result.names[code].empty();
  }
  if (!any) return std::nullopt;
  return result;
}

bool has_sfnt_tag(std::string_view bytes) {
  if (bytes.size() < 4) return false;
  const std::string_view tag = bytes.substr(0, 4);
  // The explicit length is needed because the first tag starts with a zero byte, which would
  // otherwise end the string at length 0.
  return tag == std::string_view("\x00\x01\x00\x00", 4) || tag == "OTTO" || tag == "true" || tag == "ttcf";
}

void FontProgram::FaceDeleter::operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }

FontProgram::FontProgram(FT_FaceRec_* face) : face_(face) {
  for (int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap charmap = face->charmaps[i];
    const FT_Long format = FT_Get_CMap_Format(charmap);
    // FreeType gives a negative format for a charmap that does not come from a cmap table. The
    // stored index still counts skipped charmaps: if the second of three is skipped, the entries
    // hold 0 and 2.
    if (format < 0) continue;
    subtables_.push_back({charmap->platform_id, charmap->encoding_id, static_cast<int>(format), i});
  }
}

std::optional<FontProgram> FontProgram::parse(std::string_view bytes) {
  if (!has_sfnt_tag(bytes)) return std::nullopt;
  FT_Library library = thread_library();
  if (!library) return std::nullopt;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0,
                         &face) != 0) {
    return std::nullopt;
  }
  if (face->num_glyphs < 1) {
    // No owner holds the face yet, so it must be closed by hand.
    FT_Done_Face(face);
    return std::nullopt;
  }
  return FontProgram(face);
}

unsigned FontProgram::glyph_count() const { return static_cast<unsigned>(face_->num_glyphs); }

bool FontProgram::select(const CmapSubtable& subtable) const {
  if (subtable.index < 0 || subtable.index >= face_->num_charmaps) return false;
  return FT_Set_Charmap(face_.get(), face_->charmaps[subtable.index]) == 0;
}

std::optional<std::uint16_t> FontProgram::glyph_for_code(const CmapSubtable& subtable, std::uint32_t code) const {
  if (!select(subtable)) return std::nullopt;
  const FT_UInt glyph = FT_Get_Char_Index(face_.get(), code);
  // A larger glyph number would be cut by the cast: 0x10000 would become 0, the missing glyph.
  if (glyph == 0 || glyph > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(glyph);
}

std::size_t FontProgram::visit_codes(const CmapSubtable& subtable, std::uint32_t last_code, std::size_t budget,
                                     const std::function<bool(std::uint32_t code, std::uint16_t glyph)>& visit) const {
  if (subtable.format == 8 || subtable.format == 14 || !select(subtable)) return 0;
  std::size_t visited = 0;
  FT_UInt glyph = 0;
  FT_ULong code = FT_Get_First_Char(face_.get(), &glyph);
  while (glyph != 0 && code <= last_code && visited < budget) {
    // Counted before the call, so the code at which `visit` stops the walk is included, as are
    // codes whose glyph number exceeds 16 bits and is not passed on.
    ++visited;
    if (glyph <= 0xFFFF && !visit(static_cast<std::uint32_t>(code), static_cast<std::uint16_t>(glyph))) break;
    // Continues in the face's active charmap, so `visit` must not look up codes in another
    // subtable of this program.
    const FT_ULong next = FT_Get_Next_Char(face_.get(), code, &glyph);
    if (next <= code) break;  // a malformed table must not make the walk go round
    code = next;
  }
  return visited;
}

std::optional<std::string> FontProgram::glyph_name(std::uint16_t glyph) const {
  if (!FT_HAS_GLYPH_NAMES(face_.get()) || glyph >= face_->num_glyphs) return std::nullopt;
  std::array<char, 256> buffer{};
  if (FT_Get_Glyph_Name(face_.get(), glyph, buffer.data(), static_cast<FT_UInt>(buffer.size())) != 0) return std::nullopt;
  std::string name(buffer.data(), strnlen(buffer.data(), buffer.size()));
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace folioscope

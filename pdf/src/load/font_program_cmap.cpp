// Whether an embedded font program maps Unicode through a cmap subtable.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <memory>

#include "fonts/font_probes.hpp"
#include "load/page_stats.hpp"

namespace folioscope {
namespace {

// Only sfnt programs are read (TrueType, OpenType with CFF outlines and
// collections, of which face 0 is used); a bare CFF program is not.
bool is_sfnt(std::string_view program) {
    static constexpr std::array<std::string_view, 4> tags{std::string_view("\x00\x01\x00\x00", 4), "true", "OTTO",
                                                          "ttcf"};
    for (std::string_view tag : tags) {
        if (program.starts_with(tag)) return true;
    }
    return false;
}

bool counts_as_unicode(const FT_CharMap charmap) {
    // The font library adds a Unicode map of its own, built from glyph names,
    // to fonts that have none; it has no format and is not the program's.
    if (FT_Get_CMap_Format(charmap) < 0) return false;
    const FT_UShort platform = charmap->platform_id;
    const FT_UShort encoding = charmap->encoding_id;
    if (platform == 0) return true;
    if (platform != 3) return false;
    if (encoding == 0 || encoding == 1) return true;
    if (encoding != 10) return false;
    const FT_Long format = FT_Get_CMap_Format(charmap);
    return format == 12 || format == 13;
}

struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// One font library per thread, made on first use and kept until the thread
// ends: making one costs more than reading a small program's cmap. A library
// is not safe to share between threads, so each thread has its own.
FT_Library thread_font_library() {
    thread_local const std::unique_ptr<FT_LibraryRec_, LibraryCloser> library = [] {
        FT_Library raw = nullptr;
        if (FT_Init_FreeType(&raw) != 0) raw = nullptr;
        return std::unique_ptr<FT_LibraryRec_, LibraryCloser>(raw);
    }();
    return library.get();
}

bool program_maps_unicode(std::string_view program) {
    if (!is_sfnt(program)) return false;
    FT_Library raw_library = thread_font_library();
    if (raw_library == nullptr) return false;
    FT_Face raw_face = nullptr;
    if (FT_New_Memory_Face(raw_library, reinterpret_cast<const FT_Byte*>(program.data()),
                           static_cast<FT_Long>(program.size()), 0, &raw_face) != 0) {
        return false;
    }
    std::unique_ptr<FT_FaceRec_, FaceCloser> face(raw_face);
    for (FT_Int i = 0; i < raw_face->num_charmaps; ++i) {
        const FT_CharMap charmap = raw_face->charmaps[i];
        if (!counts_as_unicode(charmap) || FT_Set_Charmap(raw_face, charmap) != 0) continue;
        FT_UInt glyph = 0;
        FT_Get_First_Char(raw_face, &glyph);
        if (glyph != 0) return true;
    }
    return false;
}

}  // namespace

bool font_program_has_unicode_cmap(const Document& document, ObjectId id) {
    const auto object = document.object(id);
    if (!object || !object->is_stream()) return false;
    // No fall-back to the stored bytes when decoding fails; a program stored
    // without a filter decodes to its stored bytes.
    const auto program = document.decoded_stream_data(*object);
    return program && program_maps_unicode(*program);
}

bool has_embedded_font_program(const Document& document, const Object& font) {
    const Object descendants = font.get("DescendantFonts");
    if (!descendants.is_array() || descendants.size() == 0) return false;
    const Object descendant = descendants.at(0);
    if (!descendant.is_dictionary()) return false;
    if (w_array_has_high_median(descendant)) return true;
    const Object descriptor = descendant.get("FontDescriptor");
    if (!descriptor.is_dictionary()) return false;
    const auto program = font_file3_id(descriptor.get("FontFile2").reference_id(), descriptor);
    return program && font_program_has_unicode_cmap(document, *program);
}

}  // namespace folioscope

#pragma once
// PostScript glyph names to Unicode: the built-in glyph-name table, then the
// "uniXXXX" and "uXXXX[XX]" name forms.
#include <optional>
#include <span>
#include <string_view>

namespace folioscope {

struct GlyphListEntry {
    std::string_view name;
    char32_t code_point;
};

// The glyph-name table, sorted by name in byte order, one entry per name.
// Constant data: shared by all threads, never changed.
std::span<const GlyphListEntry> glyph_list();

// The character of a glyph name: an exact table name, then the name cut at its
// first ".", then the "uni" form, then the "u" form. Never allocates.
std::optional<char32_t> glyph_name_to_unicode(std::string_view name) noexcept;

}  // namespace folioscope

#pragma once
// PostScript glyph names to Unicode: the built-in glyph-name table, then the
// "uniXXXX" and "uXXXX[XX]" name forms.
#include <optional>
#include <span>
#include <string>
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

// The text (UTF-8) a glyph name stands for, which may be several characters:
// the name is cut at its first "."; a table name ("f_f_i") stays its one
// character; parts joined by "_" ("C_D", "u0043_u0044") read as each part's
// text, a part that no rule resolves taken as the single character it is
// ("T_1"); "uni" followed by several groups of four hexadecimal digits
// ("uni00430044") reads as one character per group. A name whose parts do
// not all resolve reads as the whole cut name would alone ("uni0041_" is
// "A"). None when nothing resolves.
std::optional<std::string> glyph_name_to_text(std::string_view name);

}  // namespace folioscope

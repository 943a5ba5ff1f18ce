#pragma once
// Small tests on font dictionaries shared by the page detector, the font
// decoders and the content interpreter: whether a descendant font's widths
// describe CIDs mostly above the ASCII range, which embedded program a
// FontDescriptor names, and whether a font is flagged symbolic.
#include <optional>

#include "reader/reader.hpp"

namespace folioscope {

// True when the median of the CIDs that the W array held directly in
// `descendant_font` lists is 65 or more. References are not followed; anything
// malformed counts as no CID.
bool w_array_has_high_median(const Object& descendant_font);

// `font_file2` when given; otherwise the FontDescriptor's FontFile3
// reference; otherwise none.
std::optional<ObjectId> font_file3_id(std::optional<ObjectId> font_file2, const Object& font_descriptor);

// True when a font's FontDescriptor sets the Symbolic flag (bit 3 of an
// Integer "Flags"): its glyphs lie outside the standard Latin set, so its
// codes owe nothing to StandardEncoding. False for anything but a dictionary.
bool has_symbolic_flag(const Object& font_descriptor);

}  // namespace folioscope

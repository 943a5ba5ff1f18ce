#pragma once
// NFKC normalisation of decoded page text (ligatures, full-width forms and
// compatibility characters become their plain equivalents).
#include <string>
#include <string_view>

namespace folioscope {

// The NFKC form of UTF-8 text; invalid sequences are replaced by U+FFFD first.
// Text already in that form is given back as it came.
std::string nfkc_normalize(std::string text);

// The NFKC form of the text a string shows, which is in visual order: a
// lam-alef ligature (U+FEF5 to U+FEFC) is one glyph showing its alef on
// the left, so its letters are written alef then lam, as the glyph shows
// them; turned into reading order with the rest of its right-to-left
// text, they read lam then alef.
std::string nfkc_normalize_shown(std::string text);

}  // namespace folioscope

#pragma once
// NFKC normalisation of decoded page text (ligatures, full-width forms and
// compatibility characters become their plain equivalents).
#include <string>
#include <string_view>

namespace folioscope {

// The NFKC form of UTF-8 text; invalid sequences are replaced by U+FFFD first.
// Text already in that form is given back as it came.
std::string nfkc_normalize(std::string text);

}  // namespace folioscope

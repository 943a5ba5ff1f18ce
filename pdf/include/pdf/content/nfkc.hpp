#pragma once
// NFKC normalisation of decoded page text (ligatures, full-width forms and
// compatibility characters become their plain equivalents).
#include <string>
#include <string_view>

namespace folioscope {

// The NFKC form of UTF-8 text; invalid sequences are replaced by U+FFFD first.
std::string nfkc_normalize(std::string_view text);

}  // namespace folioscope

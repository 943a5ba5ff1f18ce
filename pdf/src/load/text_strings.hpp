#pragma once
// PDF text strings (titles, ActualText, form-field values, link targets) and
// small object helpers shared by the content extraction and the structure
// tree reader.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/reader.hpp"

namespace folioscope {

// The text of a PDF text string: UTF-16BE after a FE FF byte-order mark
// (invalid units become U+FFFD, an odd last byte is dropped), UTF-8 after an
// EF BB BF mark (invalid sequences become U+FFFD), otherwise PDFDocEncoding
// (bytes the encoding leaves undefined become U+FFFD).
std::string decode_text_string(std::string_view bytes);

// UTF-16BE units to UTF-8: unpaired surrogates become U+FFFD, an odd last
// byte is dropped.
std::string utf16be_to_utf8(std::string_view bytes);

// The elements of the array an object stands for (references are followed
// by the reader); none for anything else.
std::optional<std::vector<Object>> resolve_array(const Document& document, const Object& object);

}  // namespace folioscope

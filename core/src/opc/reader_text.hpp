#pragma once
// The text of an XML part as the readers take it: UTF-8, with line ends
// normalised as an XML processor does before parsing.
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// A part encoded in UTF-16 (a byte-order mark, or "<?" written in two-byte
// units) is transcoded to UTF-8; unpaired surrogates become U+FFFD. Then
// CR LF and a lone CR become LF. Absent when the bytes need neither.
std::optional<std::string> reader_xml_text(std::string_view bytes);

}  // namespace quorvane

#pragma once
// Text inside XML elements and attributes, as the patch engines read and
// write it.
#include <optional>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bytes.hpp"
#include "core/utf8.hpp"

namespace quorvane::patch {

// Escapes "&", "<", ">", '"' and "'" (the ampersand first), and drops the
// characters XML 1.0 cannot hold (control characters other than tab, line
// feed and carriage return, U+FFFE and U+FFFF), so written text stays
// well-formed.
std::string escape_xml(std::string_view text);

// Decodes the five predefined entities and numeric character references
// ("&#233;", "&#xE9;") in one pass; anything else ("&nbsp;", a malformed or
// out-of-range reference) stays as written.
std::string unescape_xml(std::string_view text);

// The text content of an element: like `unescape_xml`, and CDATA sections
// are taken literally. None when the content holds markup (an element or a
// comment), which is never treated as text.
std::optional<std::string> decode_element_text(std::string_view content);

}  // namespace quorvane::patch

#pragma once
// UTF-8 checks used by the readers of this library.
#include <cstddef>
#include <string_view>

namespace quorvane::xlsx_utf8 {

bool is_ascii(std::string_view text);
// The length of the longest prefix of `text` that is well-formed UTF-8
// (no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t utf8_valid_prefix(std::string_view text);
inline bool is_valid_utf8(std::string_view text) { return utf8_valid_prefix(text) == text.size(); }

}  // namespace quorvane::xlsx_utf8

#pragma once
// Trimming of Unicode white space (the White_Space property) from UTF-8 text.
#include <string>
#include <string_view>

namespace quorvane::docx {

// `text` without white space at either end.
std::string_view trim_unicode_space(std::string_view text);

// True when `text` holds nothing but white space.
inline bool is_unicode_blank(std::string_view text) { return trim_unicode_space(text).empty(); }

// The first word of `text` (words are separated by white space); empty when
// there is none.
std::string_view first_unicode_word(std::string_view text);

}  // namespace quorvane::docx

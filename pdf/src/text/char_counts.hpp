#pragma once
// The first and the last character and the count of characters of UTF-8
// text, read by core's decoder: a malformed byte counts as one U+FFFD.
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/utf8.hpp"

namespace folioscope {

inline std::optional<char32_t> first_char(std::string_view text) { return quorvane::first_code_point(text); }
inline std::optional<char32_t> last_char(std::string_view text) { return quorvane::last_code_point(text); }
inline std::size_t char_count(std::string_view text) { return quorvane::count_code_points(text); }

}  // namespace folioscope

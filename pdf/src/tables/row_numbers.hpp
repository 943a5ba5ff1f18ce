#pragma once
// Row numbers: the "1", "2", "3" a table sets at the head of its rows.
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/unicode_text.hpp"

namespace folioscope {

// A row number is one to this many digits.
inline constexpr std::size_t kMaxRowNumberDigits = 4;

// The number `word` writes, when it is a row number and nothing else.
inline std::optional<unsigned> row_number_of(std::string_view word) {
    if (word.empty() || word.size() > kMaxRowNumberDigits || !quorvane::is_ascii_digits(word)) return std::nullopt;
    unsigned value = 0;
    for (const char c : word) value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

}  // namespace folioscope

#pragma once
// Character-level helpers of the Markdown parser: code points read forwards
// and backwards, the Unicode decimal digits its line forms use, and unsigned
// decimal numbers. White space, trims and lines come from core.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_lines.hpp"
#include "core/unicode_text.hpp"

namespace quorvane::markdown_parse {

struct CodePoint {
    char32_t value;
    std::size_t length;  // bytes taken; a malformed byte is taken alone
};

// The code point starting at `pos` (pos < text.size()).
CodePoint code_point_at(std::string_view text, std::size_t pos);
// The code point ending at `end` (end > 0).
CodePoint code_point_before(std::string_view text, std::size_t end);

bool is_decimal_digit(char32_t c);   // Unicode general category Nd

std::size_t skip_white_space(std::string_view text, std::size_t pos);
// True when every code point of `text` is outside White_Space.
bool has_no_white_space(std::string_view text);
// True when `text` is one or more Unicode decimal digits.
bool is_decimal_digits(std::string_view text);

bool starts_with(std::string_view text, std::string_view prefix);

// ASCII digits only, fitting in 64 bits; anything else is none.
std::optional<std::uint64_t> read_decimal_u64(std::string_view text);

}  // namespace quorvane::markdown_parse

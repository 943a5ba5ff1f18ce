#pragma once
// Character-level helpers of the Markdown parser: UTF-8 decoding, the Unicode
// classes its line forms use (White_Space, decimal digits), trimming, line
// cutting and unsigned decimal numbers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::markdown_parse {

struct CodePoint {
    char32_t value;
    std::size_t length;  // bytes taken; a malformed byte is taken alone
};

// The code point starting at `pos` (pos < text.size()).
CodePoint code_point_at(std::string_view text, std::size_t pos);
// The code point ending at `end` (end > 0).
CodePoint code_point_before(std::string_view text, std::size_t end);

bool is_white_space(char32_t c);     // Unicode White_Space
bool is_decimal_digit(char32_t c);   // Unicode general category Nd

std::size_t skip_white_space(std::string_view text, std::size_t pos);
std::string_view trim(std::string_view text);
// True when every code point of `text` is outside White_Space.
bool has_no_white_space(std::string_view text);
// True when `text` is one or more Unicode decimal digits.
bool is_decimal_digits(std::string_view text);

// A line and where the next one starts (text.size() after the last line).
struct LineSpan {
    std::string_view line;
    std::size_t start;
    std::size_t next;
};

// Cuts at each line feed; a carriage return directly before it is dropped
// with it; a final line feed makes no empty last line; "" has no lines.
std::vector<LineSpan> line_spans(std::string_view text);
std::vector<std::string_view> split_lines(std::string_view text);

bool starts_with(std::string_view text, std::string_view prefix);

// ASCII digits only, fitting in 64 bits; anything else is none.
std::optional<std::uint64_t> read_decimal_u64(std::string_view text);

}  // namespace quorvane::markdown_parse

#pragma once
// Cutting text into lines: the one line splitter of the library.
#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvane {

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

}  // namespace quorvane

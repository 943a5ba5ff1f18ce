#pragma once
// Measures over a grid of cell texts that the rectangle grid builders use to
// accept or reject a grid. Every row of such a grid is equally long.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "tables/detected_table.hpp"

namespace folioscope {

// The trimmed text has at least one byte.
bool is_filled_text(const std::string& text);

// Rows with at least one filled cell.
std::size_t count_content_rows(const CellGrid& cells);

// Per column: does some row fill it?
std::vector<bool> content_columns(const CellGrid& cells, std::size_t column_count);

// Filled cells / (row bands x column bands), in 32-bit floats.
float filled_share(const CellGrid& cells, std::size_t row_bands, std::size_t column_bands);

// The largest byte length of a cell text, untrimmed.
std::size_t longest_cell(const CellGrid& cells);

// First and last content column, when there is one.
struct ColumnSpanIndices {
    std::size_t first;
    std::size_t last;
};
std::optional<ColumnSpanIndices> content_column_span(const std::vector<bool>& content);

// Keeps the columns first..last of every row.
void keep_columns(CellGrid& cells, ColumnSpanIndices span);

// (v0 + v1) / 2, (v1 + v2) / 2, ...: one fewer than the values.
std::vector<float> midpoints(std::span<const float> values);

}  // namespace folioscope

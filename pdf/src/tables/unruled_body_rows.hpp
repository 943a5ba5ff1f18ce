#pragma once
// Ruled exhibits whose body rows are not ruled: a frame with column rules
// from top to bottom and a rule under the header, the body one tall ruled
// row holding a line of text per table row.
#include <optional>
#include <span>
#include <vector>

#include "content/page_records.hpp"

namespace folioscope {

// The row boundaries (descending) with every tall row of the grid split
// between its text lines, when those lines read as rows of the grid's
// columns: most of them hold text in two or more columns, no item runs
// across a column rule, and the cells stay short. Nothing when the tall
// rows hold running text (a frame around prose, not a table).
// `placed` are the indices of the items the grid placed.
std::optional<std::vector<float>> split_unruled_rows(std::span<const TextItem> items,
                                                     std::span<const std::size_t> placed,
                                                     std::span<const float> rows, std::span<const float> columns,
                                                     float tall_share);

// The row boundaries (descending) with every ruled row split between its
// text lines when each line holds two or more cells of figures: rows of a
// table ruled only around groups of rows. Nothing when no row splits.
std::optional<std::vector<float>> split_rows_of_figures(std::span<const TextItem> items,
                                                        std::span<const std::size_t> placed,
                                                        std::span<const float> rows, std::span<const float> columns);

}  // namespace folioscope

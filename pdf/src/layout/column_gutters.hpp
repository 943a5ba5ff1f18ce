#pragma once
// The two-column test of the table pass: one gutter between the left edges
// of the items, refused when the right column is a column of amounts beside
// text labels (a table that must stay whole); and the rectangles that belong
// to one column.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "layout/layout_records.hpp"

namespace folioscope {

// Empty, or exactly the two spans {smallest x, gutter} and {gutter, largest x}.
std::vector<ColumnSpan> detect_column_gutters(std::span<const TextItem> items);

// Items whose trimmed text is at least 60 % digits and number punctuation.
std::size_t count_numeric_cells(std::span<const TextItem* const> items);

// Items of `items` that have an item of `others` within `tolerance` in y.
std::size_t count_same_line_items(std::span<const TextItem* const> items, std::span<const TextItem* const> others,
                                  float tolerance);

// Copies of the rectangles of `page` that belong to the span [left, right].
std::vector<PageRect> rects_over_span(std::span<const PageRect> rects, std::uint32_t page, float left, float right);

}  // namespace folioscope

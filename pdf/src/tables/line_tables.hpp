#pragma once
// Tables drawn with ruling lines: horizontal strokes between the rows and
// vertical strokes between the columns. Also the building blocks shared with
// the rectangle detector: de-duplicated boundaries, text placed into the
// cells between boundaries, and the gaps between boundaries.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "tables/detected_table.hpp"

namespace folioscope {

// A horizontal or vertical ruling line: `position` is its y (horizontal) or
// x (vertical); `start` and `end` its extent along the line.
struct RulingLine {
    float position = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
};

// Cell texts between boundaries, with the indices of the items placed, in
// item order.
struct PlacedCellGrid {
    CellGrid cells;
    std::vector<std::size_t> item_indices;
};

// The ruled tables of `page`, one per grid of joined rules, top first; item
// indices are into `items`. With `drawing_items`, the indices of the items
// inside grids read as drawings (a diagram's boxes, a plot's frame) are
// appended to it: their text is labels, for no table.
std::vector<DetectedTable> detect_line_tables(std::span<const TextItem> items, std::span<const PageSegment> segments,
                                              std::uint32_t page, std::vector<std::size_t>* drawing_items = nullptr);

// Sorted ascending; each value kept lies more than `tolerance` above the
// value kept before it.
std::vector<float> dedup_coords(std::span<const float> values, float tolerance);

// The first cell index k with bounds[k] - 2 <= v <= bounds[k + 1] + 2 for
// ascending bounds (or, with `descending`, bounds[k + 1] - 2 <= v <=
// bounds[k] + 2 for descending ones); nothing when v lies in no cell.
std::optional<std::size_t> cell_index(std::span<const float> bounds, float v, bool descending);

// Places the items of `page` into the cells between the column boundaries
// (ascending x) and row boundaries (descending y), 2 points of slack.
PlacedCellGrid build_cell_grid(std::span<const TextItem> items, std::span<const float> columns,
                               std::span<const float> rows, std::uint32_t page);

// |v[i] - v[i+1]| for each pair of neighbours.
std::vector<float> coord_gaps(std::span<const float> values);

// Lines longer than share x reference.
std::size_t count_long_rules(std::span<const RulingLine> lines, float reference, float share);

}  // namespace folioscope

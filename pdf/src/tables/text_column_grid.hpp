#pragma once
// A table grid whose rows are given and whose columns come from the x
// alignment of the text inside a set of rectangles.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "tables/detected_table.hpp"
#include "tables/rect_box.hpp"

namespace folioscope {

// How demanding the acceptance of a text-column grid is, by the kind of
// rectangles it came from: row stripes, the pooled boxes of several groups,
// or one group that gave no table otherwise.
enum class TextGridProfile : std::uint8_t { Band, Pooled, Leftover };

// Column positions of the items: the means of x clusters that enough items
// lie close to, ascending. One item never yields a position.
std::vector<float> text_column_positions(std::span<const TextItem* const> items);

// The grid of the items of `page` inside the extent of `extent_boxes`, cut by
// `row_bounds` (descending y, at least four values) and by columns found from
// the items' x alignment; nothing when the grid fails the profile's checks or
// is a frame around columns of running prose (its one row of several lines
// holding two or more cells of prose).
// `item_indices` of the table index `items`.
std::optional<DetectedTable> text_column_grid(std::span<const TextItem> items,
                                              std::span<const RectBox> extent_boxes,
                                              std::span<const float> row_bounds, std::uint32_t page,
                                              TextGridProfile profile);

// True when too many cells hold a common English function word for the grid
// to be data (more than one cell in five, less one).
bool reads_as_prose(const CellGrid& cells);

}  // namespace folioscope

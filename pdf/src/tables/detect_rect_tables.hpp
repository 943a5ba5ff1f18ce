#pragma once
// Tables drawn with rectangles: a box around every cell, coloured row
// stripes, or one tall box per column.
#include <cstdint>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "tables/detected_table.hpp"
#include "tables/rect_areas.hpp"
#include "tables/rect_box.hpp"

namespace folioscope {

struct RectTablesResult {
    std::vector<DetectedTable> tables;
    std::vector<RectArea> areas;  // empty whenever `tables` is not
};

// The rectangle tables of `page` among `rects`, filled with `items` (whose
// positions the tables' `item_indices` give); when there is none, the areas
// where rectangles cluster. Tries, in order: each group of touching boxes as
// a cell grid or stripe table, all groups pooled, the groups that failed read
// with the text lines inside them, and all boxes at once.
// The boxes, in order, less each box that lies inside a larger one: a box
// holding it with 2 units of slack, under 4 times its height and over 1.2
// times its area (a cell inside a row stripe).
std::vector<RectBox> drop_boxes_inside_larger(std::span<const RectBox> boxes);

RectTablesResult detect_rect_tables(std::span<const TextItem> items, std::span<const PageRect> rects,
                                    std::uint32_t page);
// The same, with the touching groups taken from (or added to) the page's.
RectTablesResult detect_rect_tables(std::span<const TextItem> items, std::span<const PageRect> rects,
                                    std::uint32_t page, PageRectClusters& clusters);

}  // namespace folioscope

#pragma once
// Items that run across a column gutter only because the words of two
// columns' lines on one baseline were joined into one item.
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "layout/layout_records.hpp"

namespace folioscope {

// Cuts each item that reaches over a boundary between two of the `spans`
// (left to right) at the run of two or more spaces whose estimated place
// lies nearest that boundary: a line that ends in the space before its
// next word, joined to the line of the next column beside it, holds the
// gutter there. The pieces keep the item's other fields; the left one ends
// at most at the boundary and the right one starts at least there. Items
// without such a run stay whole (a title set across the columns).
void cut_items_at_gutters(std::vector<TextItem>& items, std::span<const ColumnSpan> spans);

}  // namespace folioscope

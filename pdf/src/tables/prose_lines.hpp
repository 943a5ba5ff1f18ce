#pragma once
// The lines of running prose within the columns of a multi-column page, so
// that what is left beside them (a table set in or across the columns) can
// still be searched for tables.
#include <span>
#include <vector>

#include "layout/layout_records.hpp"

namespace folioscope {

// For each item, whether it lies on a prose line: within one column span
// (the item's centre decides which), a line whose pieces follow each other
// with no gap wider than 1.5 times their font size and that covers at least
// 0.45 of the span's width. Table rows (pieces apart at column gaps), label
// rows and short lines are not prose lines.
std::vector<bool> items_on_prose_lines(std::span<const TextItem> items, std::span<const ColumnSpan> spans);

}  // namespace folioscope

#pragma once
// Boxes of two short text columns inside a page of one column: a story set
// beside its translation, two blocks floated side by side. They hold too few
// items for the page's column search, which needs enough of them to tell a
// gutter from the gaps of a table.
#include <cstdint>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "layout/text_columns.hpp"

namespace folioscope {

// The stretches of the page, from the top down, whose text falls into two
// side-by-side blocks that no item crosses: each with its two spans (the
// blocks, parted at the middle of the gutter between them) and the heights
// of its highest and lowest item. Whether the blocks read as running text
// is for the caller to judge from their lines.
std::vector<BandColumns> detect_column_boxes(std::span<const TextItem> items, std::uint32_t page);

}  // namespace folioscope

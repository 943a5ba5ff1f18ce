#pragma once
// Text that runs over a column rule: the words of one text item that lie in
// different cells of a ruled grid (a cell's last word set close to the
// next cell's first, joined into one item on the line).
#include <span>
#include <vector>

#include "content/page_records.hpp"

namespace folioscope {

// The item cut at its spaces into one piece for each stretch between the
// rules its words fall in (by each word's middle, the words' places
// estimated from their share of the item's characters); empty when its
// words all fall between the same two rules. `rules` are the x positions
// of the column rules drawn through the item's line, ascending.
std::vector<TextItem> pieces_across_columns(const TextItem& item, std::span<const float> rules);

}  // namespace folioscope

#pragma once
// Line numbers printed down a page's margin (a proof's or a numbered
// draft's ruler): a column of consecutive numbers beside the text, which
// would otherwise read as a column of its own or run into the lines.
#include <vector>

#include "content/page_records.hpp"

namespace folioscope {

// Removes from one page's items a margin column of line numbers: at least
// ten items, each a number with at most one letter mark beside it ("32S"),
// aligned on their left or right edge, counting up by one from 1 at the
// top, and all beside (left or right of) every other text at their heights.
void drop_margin_line_numbers(std::vector<TextItem>& page_items);

}  // namespace folioscope

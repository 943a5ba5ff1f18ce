#pragma once
// Joining the lines of one table cell's text.
#include <string>
#include <string_view>

#include "layout/layout_records.hpp"

namespace folioscope {

// Appends the next line of a cell to its text so far: after a single space,
// except where the text ends in a letter and "-" and the line opens with a
// letter, a word hyphenated over the cell's lines ("main-" "d'œuvre"), which
// joins with its hyphen kept and no space on either side.
void append_cell_line(std::string& cell, std::string_view line);

// A letter right before a closing hyphen ("exam-").
bool ends_with_hyphenated_letter(std::string_view text);

// Whether `next`, following `previous` in a cell read top to bottom, starts
// a line of its own: its baseline lies off the previous one by more than
// half the previous item's size.
bool starts_cell_line(const TextItem& previous, const TextItem& next);

}  // namespace folioscope

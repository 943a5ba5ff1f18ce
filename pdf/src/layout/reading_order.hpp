#pragma once
// Text lines of PDF pages in reading order: items grouped into lines, lines
// of multi-column pages read column by column or merged back into rows.
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "content/page_records.hpp"
#include "layout/layout_records.hpp"

namespace folioscope {

// The lines of every page, pages ascending, each page in reading order.
// Page numbers printed near the top or bottom edge of the page's box in
// `boxes` (Letter for a page without one) are dropped. A page in
// `table_pages` takes its columns only from clear gutters.
std::vector<TextLine> layout_page_lines(std::vector<TextItem> items, const WordGapRatios& word_gaps,
                                        const std::unordered_set<std::uint32_t>& table_pages,
                                        const PageBoxes& boxes = {});

// Groups items into lines in the order the lines were opened; items that
// arrive out of reading order are first sorted from the top down.
std::vector<TextLine> group_items_into_lines(std::vector<TextItem> items, float word_gap_ratio);

// Sorts the items of one line left to right, or right to left when the
// line is mostly written in a right-to-left script.
void order_line_items(std::vector<TextItem>& items);

// True when the column regions read as separate text columns; false when
// their lines belong together row by row.
bool is_multi_column_text(std::span<const std::vector<TextLine>> columns, std::span<const ColumnSpan> spans);

// Mean vertical distance between the lines (0 for fewer than two lines).
float mean_line_spacing(std::span<const TextLine> lines);

}  // namespace folioscope

#pragma once
// The last passes of the table cascade: the borderless column table, tried
// on every region (columns so far apart that the column finder sees them as
// text columns, accepted only when they do not read like text), and the page
// fallback on a page without a table (ruling lines drawn as thin filled
// rectangles, then alignment tables over the whole page).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "layout/layout_records.hpp"
#include "tables/table_cascade_records.hpp"
#include "tables/detected_table.hpp"

namespace folioscope {

// Files at most one column table for the region.
void build_column_table(const LayoutRegion& region, const PageCascadeInput& input, CascadeRecords& records);

// Runs after the last region of the page; files any number of tables.
void page_table_fallback(const PageRegions& regions, const PageCascadeInput& input, CascadeRecords& records);

// Splits each span at most once, at the first of the first five rows (top
// first) that has at least as many items as spans and two items in a span.
std::vector<ColumnSpan> refine_spans_by_rows(std::vector<ColumnSpan> spans, std::span<const TextItem> items);

// Whether the cells of a column grid read as a table rather than as text:
// filled enough, short cells, few sentences, no column holding most cells.
bool accept_column_table(const CellGrid& cells, std::size_t span_count, std::size_t row_count);

// Horizontal and vertical segments through the middle of the page's thin
// filled rectangles (at least 10 long, under 2 thick).
std::vector<PageSegment> segments_from_thin_rects(std::span<const PageRect> rects, std::uint32_t page);

}  // namespace folioscope

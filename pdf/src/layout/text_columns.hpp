#pragma once
// The text columns of a page: x intervals read one after the other. Found
// from the empty vertical bands of a coverage histogram of the items, from a
// smoothed valley of that histogram, or from the widest gap between items.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "layout/layout_records.hpp"

namespace folioscope {

// A run of low histogram bins, [start, end) in bin indices (2 points each).
struct GapRun {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The columns of one page, left to right, adjacent spans sharing their
// boundary: empty when the page has no item, otherwise one to four spans.
// `table_page` marks a page known to hold a table: its columns must come
// from clear gutters.
std::vector<ColumnSpan> detect_columns(std::span<const TextItem> items, std::uint32_t page, bool table_page);

// The columns of one band of a page (its items between vertical gaps that
// cross the whole page), widened to the page's text, and the heights of
// the band's highest and lowest item.
struct BandColumns {
    std::vector<ColumnSpan> spans;
    float top = 0.0f;
    float bottom = 0.0f;
};

// Two columns of running text on a page of one column by `detect_columns`:
// their gutter too narrow for it (about an em), or crossed by labels or a
// caption above or below them. Found from the clear channel between the
// lines of the two blocks (see `clear_prose_gutter`), with the height of
// their first line of text as the top (+infinity when there is none) and
// no bottom (-infinity); no spans otherwise.
BandColumns detect_prose_channel_columns(std::span<const TextItem> items, std::uint32_t page);

// The columns of the page's bands, fullest band first: columns that a table
// or figure set across the page above or below them hides from the
// page-wide search. Only bands of enough items that split into two or more
// columns give columns; none when the page is one band.
std::vector<BandColumns> detect_band_columns(std::span<const TextItem> items, std::uint32_t page, bool table_page);

// The helpers of `detect_columns`, on the items of one page.
std::vector<ColumnSpan> split_at_gutters(std::span<const GapRun> runs, std::span<const TextItem* const> items,
                                         float min_x, float max_right, bool by_centre);
std::vector<ColumnSpan> split_two_columns(std::span<const TextItem* const> items, float min_x, float max_right);
bool is_prose_column(std::span<const ColumnSpan> spans, std::span<const TextItem* const> items);

}  // namespace folioscope

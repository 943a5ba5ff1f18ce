#pragma once
// Tables whose rows are told apart by filled bands drawn across the whole
// table (alternating shades, no rules): the band edges are the row
// separators and the bands' extent is the table's; the columns come from
// the text alignment, since the few boxes narrower than a band (a shaded
// total row cut in three) do not show every column.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "tables/detected_table.hpp"
#include "tables/rect_box.hpp"

namespace folioscope {

// The table of one group of touching boxes when at least four of them, and
// a quarter of all, are bands across the group's whole width
// (and no higher than a quarter of it). A band holding
// several lines of text (the rows of one entry under one shade) is split
// before each line that has text at the table's first column; a line
// without (a cell's wrapped text) stays in the row above.
std::optional<DetectedTable> colour_band_table(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                               std::uint32_t page);

// The tables of one group of touching boxes that holds bands: tables of
// bands stacked a few points apart touch and form one group, so the bands
// are cut into runs where the space between two bands is wider than the
// space that usually parts them, and each run of at least four bands is
// a table of its own (with the narrower boxes that lie within it), so that
// tables with different columns are not read as one. Without such a cut,
// the group's one table as colour_band_table reads it; none when the group
// is no table of bands.
std::vector<DetectedTable> colour_band_tables(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                              std::uint32_t page);

}  // namespace folioscope

#pragma once
// Tables whose rows are told apart by filled bands drawn across the whole
// table (alternating shades, no rules): the band edges are the row
// separators and the bands' extent is the table's; the columns come from
// the text alignment, since the few boxes narrower than a band (a shaded
// total row cut in three) do not show every column.
#include <cstdint>
#include <optional>
#include <span>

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

}  // namespace folioscope

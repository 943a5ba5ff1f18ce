#pragma once
// Borderless tables: text set in aligned columns, found from phrases (runs of
// items on one line that read as one piece of text).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "tables/detected_table.hpp"

namespace folioscope {

// The alignment tables among `items` (one page, or one column region of a
// page). Small print is searched first, band by band from the bottom of the
// page up; an accepted small-print table may gain a header row from larger
// text just above it and a label column from small print to its left. Then,
// unless `multi_column`, body-size text is searched for runs of lines whose
// phrases start at matching x positions. `item_indices` of every table are
// ascending positions in `items`, each once.
std::vector<DetectedTable> detect_heuristic_tables(std::span<const TextItem> items, bool multi_column,
                                                   float body_size);

// The cells, over all rows, whose trimmed text is longer than 20 bytes and
// ends with ".", "!", "?" or ":": sentences rather than data.
std::size_t count_sentence_cells(const CellGrid& rows);

}  // namespace folioscope

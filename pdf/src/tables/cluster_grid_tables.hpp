#pragma once
// The passes of a region in which the structure-tree, rectangle and
// ruling-line detectors took nothing: groups of touching rectangles with at
// least five distinct left edges become grid tables; otherwise the
// alignment detector runs band by band over the heights of the groups and
// then once over the rest of the region.
#include <cstddef>
#include <span>
#include <vector>

#include "tables/table_cascade_records.hpp"
#include "tables/rect_areas.hpp"

namespace folioscope {

// A piece of an item offered to the grid, with the position (in the grid's
// item list) of the item it came from.
struct WordPiece {
    TextItem item;
    std::size_t source = 0;
};

// Grid pass, then (when it took nothing) band and rest passes; with no
// clusters, one alignment pass over the whole region. `consumed` is the
// region's, empty on entry.
void run_tableless_region_passes(const LayoutRegion& region, std::span<const RectArea> clusters,
                                 const PageCascadeInput& input, CascadeRecords& records, ConsumedItems& consumed);

// At most one grid table from the cluster; its items go into `consumed` only
// when it is filed.
void grid_table_from_cluster(const RectArea& cluster, const LayoutRegion& region, const PageCascadeInput& input,
                             CascadeRecords& records, ConsumedItems& consumed);

// Ascending positions with every gap wider than 1.5 median gaps divided
// evenly into about median-sized steps. The number of positions added is
// bounded so hostile coordinates cannot blow up the grid.
std::vector<float> regular_grid_positions(std::span<const float> positions);

// An item whose text starts with numbers, split into one piece per number
// placed on consecutive grid positions, and one piece for the words after
// them; any other item comes back whole.
std::vector<TextItem> split_numeric_words(const TextItem& item, std::span<const float> positions);

// The alignment pass over the region items at the heights of the cluster;
// their indices go into `consumed` whether a table came out or not.
void band_heuristic_pass(const RectArea& cluster, const LayoutRegion& region, const PageCascadeInput& input,
                         CascadeRecords& records, ConsumedItems& consumed);

}  // namespace folioscope

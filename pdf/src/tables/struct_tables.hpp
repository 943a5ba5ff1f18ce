#pragma once
// Tables described by a tagged document's structure tree, mapped onto the
// text items of one page region through their marked-content ids.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pdf/content/page_records.hpp"
#include "pdf/structure/struct_records.hpp"
#include "pdf/tables/detected_table.hpp"

namespace folioscope {

// Walks the tree in document order; every Table element's rows become one
// StructTable when it has more than one row and some row holds a cell.
// Tables nested in a Table are not searched.
void collect_struct_tables(std::span<const StructNode> nodes, const PageMap& pages, std::vector<StructTable>& out);

// Appends the rows (TR, also inside THead, TBody and TFoot) of a Table
// element's children.
void collect_tagged_table_rows(std::span<const StructNode> children, const PageMap& pages,
                               std::vector<StructRow>& rows);

// Appends the (mcid, page) references of a node and its descendants, depth
// first; references to pages outside the map are skipped.
void collect_cell_mcids(const StructNode& node, const PageMap& pages, std::vector<CellMcid>& out);

// One table per StructTable that has rows on this page and enough matched
// cells; item indices are into `items`.
std::vector<DetectedTable> detect_struct_tables(std::span<const TextItem> items,
                                                std::span<const StructTable> tables, std::uint32_t page);

// Assigns each value to a distinct position, in order, with the least total
// distance; with at least as many values as positions, the first positions
// in order. Returns indices into `positions`.
std::vector<std::size_t> align_positions_dp(std::span<const float> values, std::span<const float> positions);

}  // namespace folioscope

#pragma once
// The tables of a tagged document's structure tree: its Table elements with
// their rows, and the marked content each cell refers to.
#include <span>
#include <vector>

#include "structure/struct_records.hpp"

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

}  // namespace folioscope

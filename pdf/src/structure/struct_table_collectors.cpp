/*
 * Gathers tagged tables from a structure tree in three nested steps: tables are found, their rows
 * read, and each cell's marked-content ids resolved to page numbers. Table and row searches share
 * one walker, whose callback decides whether to descend; cells use a plain stack of nodes. Results
 * are appended to the caller's vectors.
 */
#include "structure/struct_table_collectors.hpp"

#include <algorithm>
#include <utility>

namespace folioscope {

namespace {

// Visits the nodes in document order; `visit` returns whether to go on into
// the node's children. An explicit stack of (siblings, next index) keeps the
// tree's depth off the call stack.
template <typename Visit>
void walk_struct_nodes(std::span<const StructNode> nodes, Visit&& visit) {
    std::vector<std::pair<std::span<const StructNode>, std::size_t>> stack{{nodes, 0}};
    while (!stack.empty()) {
        auto& [siblings, next] = stack.back();
        if (next >= siblings.size()) {
            stack.pop_back();
            continue;
        }
        // The index advances before any push, because push_back may reallocate the stack and leave
        // `siblings` and `next` dangling. `node` lives in the tree and stays valid.
        const StructNode& node = siblings[next++];
        if (visit(node) && !node.children.empty()) stack.push_back({node.children, 0});
    }
}

bool is_row_group(StructRole role) {
    return role == StructRole::THead || role == StructRole::TBody || role == StructRole::TFoot;
}

StructRow read_table_row(const StructNode& row, const PageMap& pages) {
    StructRow cells;
    for (const auto& child : row.children) {
        if (child.role != StructRole::TH && child.role != StructRole::TD) continue;
        StructCell cell;
        cell.is_header = child.role == StructRole::TH;
        collect_cell_mcids(child, pages, cell.mcids);
        cells.push_back(std::move(cell));
    }
    return cells;
}

}  // namespace

void collect_struct_tables(std::span<const StructNode> nodes, const PageMap& pages, std::vector<StructTable>& out) {
    walk_struct_nodes(nodes, [&](const StructNode& node) {
        if (node.role != StructRole::Table) return true;
        StructTable table;
        collect_tagged_table_rows(node.children, pages, table.rows);
        const bool any_cell = std::any_of(table.rows.begin(), table.rows.end(), [](const StructRow& r) { return !r.empty(); });
        // Rows of 0 and 2 cells make a table; rows of 0 and 0 cells, or a single row, do not.
        if (table.rows.size() > 1 && any_cell) out.push_back(std::move(table));
        return false;
    });
}

void collect_tagged_table_rows(std::span<const StructNode> children, const PageMap& pages, std::vector<StructRow>& rows) {
    walk_struct_nodes(children, [&](const StructNode& node) {
        // Only row groups are entered, so a TR beneath another kind of element is not found. A TR
        // without cells still adds an empty row.
        if (is_row_group(node.role)) return true;
        if (node.role == StructRole::TR) rows.push_back(read_table_row(node, pages));
        return false;
    });
}

void collect_cell_mcids(const StructNode& node, const PageMap& pages, std::vector<CellMcid>& out) {
    std::vector<const StructNode*> stack{&node};
    while (!stack.empty()) {
        const StructNode* current = stack.back();
        stack.pop_back();
        for (const auto& ref : current->mcids) {
            if (!ref.page) continue;
            const auto page = pages.find(*ref.page);
            if (page != pages.end()) out.push_back({ref.mcid, page->second});
        }
        // Children are pushed last to first so that the first is popped next: for children A and
        // B, A's whole subtree is read before B.
        for (auto child = current->children.rbegin(); child != current->children.rend(); ++child) {
            stack.push_back(&*child);
        }
    }
}

}  // namespace folioscope

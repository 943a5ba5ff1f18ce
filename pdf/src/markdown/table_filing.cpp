/*
 * Files a table's Markdown under its page unless one of its items already belongs to a filed
 * table.
 */
#include "pdf/markdown/table_filing.hpp"

#include <algorithm>

#include "pdf/tables/table_markdown.hpp"

namespace folioscope {

bool file_rendered_table(const DetectedTable& table, std::span<const std::size_t> document_indices,
                         std::uint32_t page, TableItemIndices& table_item_indices, TablesByPage& tables_by_page) {
    const bool overlaps = std::any_of(document_indices.begin(), document_indices.end(),
                                      [&](std::size_t index) { return table_item_indices.contains(index); });
    if (overlaps) return false;
    // Claimed only once the overlap check has passed, so a refused table leaves both collections
    // as they were.
    table_item_indices.insert(document_indices.begin(), document_indices.end());
    const float top = table.rows.empty() ? 0.0f : table.rows.front();
    tables_by_page[page].push_back({top, format_table_markdown(table)});
    return true;
}

}  // namespace folioscope

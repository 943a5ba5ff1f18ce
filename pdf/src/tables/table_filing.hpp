#pragma once
// Filing of one accepted table for its page: its record at the height of
// its first row, and the document indices of the items it took, which the
// driver keeps out of the running text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tables/detected_table.hpp"
#include "tables/table_markdown.hpp"

namespace folioscope {

// A table filed for its page, placed by `top`; its Markdown is written once
// the tables continued across pages are joined.
struct FiledTable {
    float top = 0.0f;
    TableRecord record;
};

using FiledTablesByPage = std::unordered_map<std::uint32_t, std::vector<FiledTable>>;

// Document indices of the text items taken by filed tables.
using TableItemIndices = std::unordered_set<std::size_t>;

// `list[index]`, or nothing when the list does not reach.
inline std::optional<std::size_t> index_through(std::span<const std::size_t> list, std::size_t index) {
    if (index >= list.size()) return std::nullopt;
    return list[index];
}

// Files the table under `page` unless one of `document_indices` is already
// taken by a table filed before: two tables over the same items would write
// their text twice, so the first one wins; nor a table that would write
// nothing (every row a footnote row), whose items would be lost. Returns
// whether it was filed.
bool file_detected_table(const DetectedTable& table, std::span<const std::size_t> document_indices,
                         std::uint32_t page, TableItemIndices& table_item_indices, FiledTablesByPage& tables_by_page);

}  // namespace folioscope

#include "tables/table_filing.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "layout/text_measures.hpp"

#include "tables/table_markdown.hpp"
#include "text/figures.hpp"

namespace folioscope {

namespace {

// Each half of a table folded into two page columns holds at least this many rows.
constexpr std::size_t kMinRunOnRows = 3;
// A folded table has at least this many columns (two halves of two or more).
constexpr std::size_t kMinFoldedColumns = 4;

bool half_empty(const std::vector<std::string>& row, std::size_t first, std::size_t count) {
    return std::all_of(row.begin() + static_cast<std::ptrdiff_t>(first),
                       row.begin() + static_cast<std::ptrdiff_t>(first + count),
                       [](const std::string& cell) { return trim(cell).empty(); });
}

// Whether column `c` holds numbers in most of its filled cells.
bool numeric_column(const CellGrid& cells, std::size_t c) {
    std::size_t filled = 0;
    std::size_t numbers = 0;
    for (const auto& row : cells) {
        if (trim(row[c]).empty()) continue;
        ++filled;
        if (is_figure(trim(row[c]), kUnsignedSignsAlone)) ++numbers;
    }
    return filled > 0 && 2 * numbers > filled;
}

// A table set in two columns of the page, the way a long list is: its cells
// fall into two halves of the same columns (numbers under numbers, text
// under text), and the right half stops early, its last rows empty while
// the left half's are full, where the halves of one wide table end
// together. Such a table reads down the left half, then down the right.
std::optional<CellGrid> unfolded_halves(const CellGrid& cells) {
    if (cells.size() < 2 * kMinRunOnRows || cells.front().size() < kMinFoldedColumns || cells.front().size() % 2 != 0) {
        return std::nullopt;
    }
    const std::size_t half = cells.front().size() / 2;
    for (std::size_t c = 0; c < half; ++c) {
        if (numeric_column(cells, c) != numeric_column(cells, half + c)) return std::nullopt;
    }
    std::size_t full_rows = 0;
    while (full_rows < cells.size() && !half_empty(cells[full_rows], half, half) &&
           !half_empty(cells[full_rows], 0, half)) {
        ++full_rows;
    }
    if (full_rows < kMinRunOnRows || cells.size() - full_rows < kMinRunOnRows) return std::nullopt;
    for (std::size_t r = full_rows; r < cells.size(); ++r) {
        if (!half_empty(cells[r], half, half) || half_empty(cells[r], 0, half)) return std::nullopt;
    }
    CellGrid unfolded;
    unfolded.reserve(cells.size() + full_rows);
    for (const auto& row : cells) unfolded.emplace_back(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(half));
    for (std::size_t r = 0; r < full_rows; ++r) {
        unfolded.emplace_back(cells[r].begin() + static_cast<std::ptrdiff_t>(half), cells[r].end());
    }
    return unfolded;
}

// A table record that writes nothing: a pipe table whose rows all read as
// footnotes (or are blank), or an empty contents listing.
bool writes_nothing(const TableRecord& record) { return record.pieces.empty() && record.contents.empty(); }

// The record written for the table: a table folded into two page columns
// is read half after half.
TableRecord filed_record(const DetectedTable& table) {
    auto unfolded = unfolded_halves(table.cells);
    if (!unfolded) return table_record(table);
    DetectedTable halves = table;
    halves.cells = std::move(*unfolded);
    halves.columns.resize(halves.cells.front().size());
    return table_record(halves);
}

}  // namespace

bool file_detected_table(const DetectedTable& table, std::span<const std::size_t> document_indices,
                         std::uint32_t page, TableItemIndices& table_item_indices, FiledTablesByPage& tables_by_page) {
    const bool overlaps = std::any_of(document_indices.begin(), document_indices.end(),
                                      [&](std::size_t index) { return table_item_indices.contains(index); });
    if (overlaps) return false;
    TableRecord record = filed_record(table);
    // A table that would write nothing takes no items: they stay running
    // text rather than being kept out of it and lost.
    if (writes_nothing(record)) return false;
    table_item_indices.insert(document_indices.begin(), document_indices.end());
    const float top = table.rows.empty() ? 0.0f : table.rows.front();
    tables_by_page[page].push_back({top, std::move(record)});
    return true;
}

}  // namespace folioscope

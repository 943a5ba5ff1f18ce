#include "tables/cross_page_tables.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace folioscope {

namespace {

// The header row of a table continued from the page before, repeated on
// its own page: it goes, and the rest of that page's rows and footnotes
// follow the table's.
void append_continuation(TableRecord& into, TableRows piece) {
    if (!piece.rows.empty() && piece.rows.front() == into.pieces.front().rows.front()) {
        piece.rows.erase(piece.rows.begin());
    }
    into.pieces.push_back(std::move(piece));
}

// The column count of a pipe table that has not been joined yet (its
// header row's cells), 0 for a contents listing or an empty table.
std::size_t pipe_columns(const TableRecord& record) {
    return record.pieces.size() == 1 ? record.pieces.front().rows.front().size() : 0;
}

bool single_table_page(const FiledTablesByPage& tables, std::uint32_t page) {
    auto found = tables.find(page);
    return found != tables.end() && found->second.size() == 1;
}

}  // namespace

void continue_cross_page_tables(FiledTablesByPage& tables, const std::unordered_set<std::uint32_t>& table_only_pages) {
    if (tables.size() < 2) return;
    std::vector<std::uint32_t> pages;
    pages.reserve(tables.size());
    for (const auto& entry : tables) pages.push_back(entry.first);
    std::sort(pages.begin(), pages.end());

    std::size_t i = 0;
    while (i < pages.size()) {
        const std::uint32_t start = pages[i];
        const bool starts = single_table_page(tables, start) && table_only_pages.contains(start);
        const std::size_t columns = starts ? pipe_columns(tables.at(start).front().record) : 0;
        if (columns == 0) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        std::uint32_t previous = start;
        while (j < pages.size()) {
            const std::uint32_t q = pages[j];
            const bool joins = previous != UINT32_MAX && q == previous + 1 && table_only_pages.contains(q) &&
                               single_table_page(tables, q) &&
                               pipe_columns(tables.at(q).front().record) == columns;
            if (!joins) break;
            previous = q;
            ++j;
        }
        if (j == i + 1) {
            ++i;
            continue;
        }
        TableRecord& target = tables.at(start).front().record;
        for (std::size_t k = i + 1; k < j; ++k) {
            append_continuation(target, std::move(tables.at(pages[k]).front().record.pieces.front()));
            tables.erase(pages[k]);
        }
        i = j;
    }
}

}  // namespace folioscope

#include "tables/page_heuristic_tables.hpp"

#include <optional>
#include <vector>

#include "tables/detect_heuristic_tables.hpp"

namespace folioscope {

namespace {

// The heuristic detectors need at least this many items to find a table.
constexpr std::size_t kMinItems = 6;

// Item index of the detector -> region-local -> page-local -> document
// index; nothing when one of the lists does not reach.
std::optional<std::size_t> document_index(const PageHeuristicContext& context,
                                          std::span<const std::size_t> region_indices, std::size_t i) {
    if (i >= region_indices.size()) return std::nullopt;
    auto region_local = region_indices[i];
    if (region_local >= context.item_map.size()) return std::nullopt;
    auto page_local = context.item_map[region_local];
    if (page_local >= context.page_document_indices.size()) return std::nullopt;
    return context.page_document_indices[page_local];
}

}  // namespace

void detect_page_heuristic_tables(PageHeuristicContext& context, std::span<const TextItem> items,
                                  std::span<const std::size_t> region_indices) {
    if (items.size() < kMinItems) return;
    for (const auto& table : detect_heuristic_tables(items, false, context.body_size)) {
        std::vector<std::size_t> documents;
        documents.reserve(table.item_indices.size());
        for (auto i : table.item_indices) {
            if (auto doc = document_index(context, region_indices, i)) documents.push_back(*doc);
        }
        file_detected_table(table, documents, context.page, context.table_item_indices, context.tables_by_page);
    }
}

}  // namespace folioscope

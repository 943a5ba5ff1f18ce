#pragma once
// The alignment-table pass over a subset of one region's items, filing every
// table it finds for the page.
#include <cstddef>
#include <cstdint>
#include <span>

#include "content/page_records.hpp"
#include "tables/table_filing.hpp"

namespace folioscope {

// What the pass needs of its caller's page and region.
struct PageHeuristicContext {
    float body_size = 12.0f;
    std::span<const std::size_t> item_map;                // region-local index -> page-local index
    std::span<const std::size_t> page_document_indices;  // page-local index -> document index
    TableItemIndices& table_item_indices;
    FiledTablesByPage& tables_by_page;
    std::uint32_t page = 0;
};

// Runs the alignment detector on `items` (body-size pass included) and files
// every table it returns, in order: its items' document indices go into
// `table_item_indices` (an index that does not translate is skipped) and its
// record, at the height of its first row, into the page's list. A table
// sharing an item with one filed before is left out.
// `region_indices` gives each item's index in the region. Fewer than 6 items
// do nothing.
void detect_page_heuristic_tables(PageHeuristicContext& context, std::span<const TextItem> items,
                                  std::span<const std::size_t> region_indices);

}  // namespace folioscope

#pragma once
// The records of the per-page table cascade: what one page hands in, the
// regions a page is divided into, and the document-level records the
// cascade fills.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/content/page_records.hpp"
#include "pdf/layout/layout_records.hpp"
#include "pdf/markdown/markdown_records.hpp"
#include "pdf/markdown/table_filing.hpp"
#include "pdf/structure/struct_records.hpp"

namespace folioscope {

// Page number to the two column spans found from the rectangle areas of the
// page (left span first).
using AreaColumnSpans = std::unordered_map<std::uint32_t, std::array<ColumnSpan, 2>>;

// What the cascade of one page reads. `items` are the page's text items in
// document order (position = page-local index); `entries` gives the document
// index of each. Rects, segments and structure tables are the document's.
struct PageCascadeInput {
    std::uint32_t page = 0;
    std::span<const TextItem> items;
    std::span<const std::size_t> entries;
    std::span<const PageRect> rects;
    std::span<const PageSegment> segments;
    std::span<const StructTable> struct_tables;
    float body_size = 12.0f;
};

// What the cascade files: tables per page, the items they took and the
// column spans of pages split by rectangle areas. Only grows.
struct CascadeRecords {
    TableItemIndices table_item_indices;
    TablesByPage tables_by_page;
    AreaColumnSpans area_column_spans;
};

// One region of a page: item copies in page order with their page-local
// indices (`item_map`, increasing), and the rectangles and segments its
// detectors see.
struct LayoutRegion {
    std::vector<TextItem> items;
    std::vector<std::size_t> item_map;
    std::vector<PageRect> rects;
    std::vector<PageSegment> segments;
};

// The regions of one page, left column first (never empty); a whole-page
// region exactly when there are two or more; and the number of text columns
// of the page.
struct PageRegions {
    std::vector<LayoutRegion> regions;
    std::optional<LayoutRegion> whole_page;
    std::size_t column_count = 0;
};

// Region-local indices taken by the accepted tables of the current region.
using ConsumedItems = std::unordered_set<std::size_t>;

}  // namespace folioscope

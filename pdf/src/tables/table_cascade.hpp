#pragma once
// The per-page table cascade: the page is divided into regions (its two
// columns, or one region), the structure-tree, rectangle and ruling-line
// detectors run on each region with their acceptance rules, then the
// alignment passes, the column table, and after the last region the page
// fallback. Accepted tables are filed as records for the page and the items
// they took recorded, so the driver can keep them out of the running text.
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "tables/table_cascade_records.hpp"
#include "tables/rect_areas.hpp"

namespace folioscope {

// Runs the whole cascade for one page. It reads and writes only the page's
// own entries of `records`, so pages can be run independently.
void run_page_table_cascade(const PageCascadeInput& input, CascadeRecords& records);

// The regions of the page: from the column gutter, else from a split between
// rectangle areas (stored in `area_column_spans`), else one region.
PageRegions build_page_regions(std::uint32_t page, std::span<const TextItem> page_items,
                               std::span<const PageRect> rects, std::span<const PageSegment> segments,
                               AreaColumnSpans& area_column_spans);
// The same, with the touching groups taken from (or added to) the page's.
PageRegions build_page_regions(std::uint32_t page, std::span<const TextItem> page_items,
                               std::span<const PageRect> rects, std::span<const PageSegment> segments,
                               AreaColumnSpans& area_column_spans, PageRectClusters& clusters);

// Two spans meeting halfway between rectangle areas left and right of the
// text centre that share their heights; nothing when the rectangles show no
// such split.
std::optional<std::array<ColumnSpan, 2>> split_by_rect_areas(std::span<const TextItem> page_items,
                                                             std::uint32_t page, std::span<const PageRect> rects);
std::optional<std::array<ColumnSpan, 2>> split_by_rect_areas(std::span<const TextItem> page_items,
                                                             std::uint32_t page, std::span<const PageRect> rects,
                                                             PageRectClusters& clusters);

// The span an item with left edge `x` belongs to: the first span holding x,
// else the first one holding it within 2 points of its edges. An item near
// the meeting point of two spans thus belongs to one of them only.
std::optional<std::size_t> owning_span(std::span<const ColumnSpan> spans, float x);

// The structure-tree, rectangle and ruling-line detectors of one region.
struct RegionDetection {
    ConsumedItems consumed;
    std::vector<RectArea> clusters;  // rectangle groups that gave no table
};
RegionDetection run_region_detectors(const LayoutRegion& region, const PageCascadeInput& input,
                                     CascadeRecords& records);
RegionDetection run_region_detectors(const LayoutRegion& region, const PageCascadeInput& input,
                                     CascadeRecords& records, PageRectClusters& clusters);

// The alignment pass over the region items outside `consumed`.
void run_remainder_heuristic(const LayoutRegion& region, const ConsumedItems& consumed,
                             const PageCascadeInput& input, CascadeRecords& records);

// Files one accepted table of a region. Its item indices are region-local,
// or, with `region_indices`, positions in that list of region-local indices.
// When filed and `consumed` is given, the region-local indices go into it.
bool file_region_table(const DetectedTable& table, const LayoutRegion& region,
                       std::optional<std::span<const std::size_t>> region_indices, ConsumedItems* consumed,
                       const PageCascadeInput& input, CascadeRecords& records);

}  // namespace folioscope

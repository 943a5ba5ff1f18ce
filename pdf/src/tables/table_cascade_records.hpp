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

#include "content/page_records.hpp"
#include "layout/layout_records.hpp"
#include "tables/table_filing.hpp"
#include "structure/struct_records.hpp"

namespace folioscope {

// Page number to the two column spans found from the rectangle areas of the
// page (left span first).
using AreaColumnSpans = std::unordered_map<std::uint32_t, std::array<ColumnSpan, 2>>;

// What the cascade of one page reads. `items` are the page's text items in
// document order (position = page-local index); `entries` gives the document
// index of each. Rects, segments and structure tables are the document's.
// `body_size` is the page's body size (see page_body_size).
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
    FiledTablesByPage tables_by_page;
    AreaColumnSpans area_column_spans;
};

// One region of a page: its items in page order with their page-local
// indices (`item_map`, increasing), and the rectangles and segments its
// detectors see. A region over the whole page views the page's own items; a
// region over part of it views copies it owns (`owned_items`). Moving keeps
// the view valid (the owned buffer moves with it); copying is not allowed, as
// the copy would view the original's buffer.
struct LayoutRegion {
    std::span<const TextItem> items;
    std::vector<TextItem> owned_items;
    std::vector<std::size_t> item_map;
    std::vector<PageRect> rects;
    std::vector<PageSegment> segments;
    // The text columns of `items` (as detect_columns finds them on a page
    // without tables), when the page's own were found on these same items.
    std::optional<std::vector<ColumnSpan>> columns;

    LayoutRegion() = default;
    LayoutRegion(LayoutRegion&&) = default;
    LayoutRegion& operator=(LayoutRegion&&) = default;
    LayoutRegion(const LayoutRegion&) = delete;
    LayoutRegion& operator=(const LayoutRegion&) = delete;
};

// The regions of one page, left column first (never empty); a whole-page
// region exactly when there are two or more; and the number of text columns
// of the page.
struct PageRegions {
    std::vector<LayoutRegion> regions;
    std::optional<LayoutRegion> whole_page;
    std::size_t column_count = 0;
};

// Region-local indices taken by the accepted tables of the current region,
// kept as one flag per index up to the largest taken: marking a table costs
// its own items only, and no node is allocated per item.
class ConsumedItems {
public:
    template <typename Iterator>
    void insert(Iterator first, Iterator last) {
        for (; first != last; ++first) insert_one(*first);
    }
    bool contains(std::size_t index) const { return index < taken_.size() && taken_[index]; }
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

private:
    void insert_one(std::size_t index) {
        if (index >= taken_.size()) taken_.resize(index + 1, false);
        if (taken_[index]) return;
        taken_[index] = true;
        ++count_;
    }

    std::vector<bool> taken_;
    std::size_t count_ = 0;
};

}  // namespace folioscope

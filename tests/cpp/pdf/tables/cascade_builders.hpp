#pragma once
// Builders of regions, page inputs and rectangle fields for the table
// cascade tests.
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "pdf_support/page_builders.hpp"
#include "tables/table_cascade_records.hpp"

namespace folioscope::cascade_test {

using testing_pages::word;

// A page whose items are the whole document: document index = page index.
struct Page {
    std::vector<TextItem> items;
    std::vector<std::size_t> entries;
    std::vector<PageRect> rects;
    std::vector<PageSegment> segments;
    std::vector<StructTable> struct_tables;

    PageCascadeInput input(std::uint32_t page = 1) {
        entries.resize(items.size());
        std::iota(entries.begin(), entries.end(), std::size_t{0});
        return {page, items, entries, rects, segments, struct_tables, 10.0f};
    }
};

// A region over all the given items, rectangles and segments.
inline LayoutRegion region_of(std::vector<TextItem> items, std::vector<PageRect> rects = {},
                              std::vector<PageSegment> segments = {}) {
    LayoutRegion region;
    region.rects = std::move(rects);
    region.segments = std::move(segments);
    region.item_map.resize(items.size());
    std::iota(region.item_map.begin(), region.item_map.end(), std::size_t{0});
    region.owned_items = std::move(items);
    region.items = region.owned_items;
    return region;
}

// `columns` x `rows` touching boxes of `size` x `size`, lower-left corner of
// the field at (x, y).
inline void add_box_field(std::vector<PageRect>& rects, float x, float y, int columns, int rows, float size = 10.0f,
                          float width = 10.0f) {
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            rects.push_back({x + width * static_cast<float>(c), y + size * static_cast<float>(r), width, size, 1});
        }
    }
}

// A grid of short numbers: column c at xs[c], row r at 700 - 14 r; the last
// column stops after `last_column_rows` rows (all rows when 0).
inline std::vector<TextItem> number_grid(const std::vector<float>& xs, int rows, int last_column_rows = 0) {
    std::vector<TextItem> items;
    for (int r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < xs.size(); ++c) {
            if (last_column_rows && c + 1 == xs.size() && r >= last_column_rows) continue;
            items.push_back(word(std::to_string(r * 10 + static_cast<int>(c)) + ".5", xs[c],
                                 700.0f - 14.0f * static_cast<float>(r), 20.0f));
        }
    }
    return items;
}

}  // namespace folioscope::cascade_test

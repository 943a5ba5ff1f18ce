#pragma once
// Small builders of synthetic page records for the layout and table tests.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/content/page_records.hpp"

namespace folioscope::testing_pages {

inline TextItem word(std::string text, float x, float y, float width = 0.0f, std::uint32_t page = 1,
                     float font_size = 10.0f) {
    TextItem item;
    item.text = std::move(text);
    item.x = x;
    item.y = y;
    item.width = width;
    item.page = page;
    item.font_size = font_size;
    return item;
}

inline PageSegment segment(float x1, float y1, float x2, float y2, std::uint32_t page = 1) {
    return PageSegment{x1, y1, x2, y2, page};
}

// One line of words starting at `left`, widths varying by line so that the
// gaps between words do not line up down the page; `tag` names the line.
inline void add_text_line(std::vector<TextItem>& items, const std::string& tag, float left, float right, float y,
                          int line, std::uint32_t page = 1) {
    float x = left;
    for (int w = 0; x < right; ++w) {
        const float width = 18.0f + static_cast<float>((line * 7 + w * 13) % 23);
        const float clipped = std::min(width, right - x);
        items.push_back(word(tag + "." + std::to_string(w), x, y, clipped, page));
        x += clipped + 4.0f;
    }
}

// Stroked rules around and between the cells of a grid: columns ascending
// x, rows descending y.
inline std::vector<PageSegment> ruled_grid(const std::vector<float>& columns, const std::vector<float>& rows,
                                           std::uint32_t page = 1) {
    std::vector<PageSegment> segments;
    for (const float y : rows) segments.push_back(segment(columns.front(), y, columns.back(), y, page));
    for (const float x : columns) segments.push_back(segment(x, rows.front(), x, rows.back(), page));
    return segments;
}

}  // namespace folioscope::testing_pages

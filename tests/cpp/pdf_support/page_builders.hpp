#pragma once
// Small builders of synthetic page records (text items, rectangles, rules)
// for the content, layout, table and Markdown tests.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "content/page_records.hpp"

namespace folioscope::testing_pages {

// A text item at (x, y); the height is set apart from the font size so that
// a builder may leave it unset (0).
inline TextItem text_item(std::string text, float x, float y, float width, float font_size, float height,
                          std::uint32_t page) {
    TextItem item;
    item.text = std::move(text);
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = height;
    item.font_size = font_size;
    item.page = page;
    return item;
}

// A word whose height is left unset.
inline TextItem word(std::string text, float x, float y, float width = 0.0f, std::uint32_t page = 1,
                     float font_size = 10.0f) {
    return text_item(std::move(text), x, y, width, font_size, 0.0f, page);
}

// A text item as tall as its font size.
inline TextItem text_at(std::string text, float x, float y, float width = 20.0f, float size = 10.0f,
                        std::uint32_t page = 1) {
    return text_item(std::move(text), x, y, width, size, size, page);
}

inline PageRect rect_at(float x, float y, float width, float height, std::uint32_t page = 1) {
    return {x, y, width, height, page};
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

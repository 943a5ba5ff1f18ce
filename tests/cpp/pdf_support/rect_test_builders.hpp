#pragma once
// Small builders of text items and rectangles for the table detector tests.
#include <cstdint>
#include <string>
#include <vector>

#include "pdf_support/page_builders.hpp"
#include "content/page_records.hpp"
#include "tables/rect_box.hpp"

namespace folioscope::testing {

using testing_pages::rect_at;
using testing_pages::text_at;

// A grid of touching cell boxes: `columns` x `rows` cells of the given size,
// the top-left cell's upper-left corner at (left, top).
inline std::vector<PageRect> cell_boxes(float left, float top, int columns, int rows, float width, float height) {
    std::vector<PageRect> rects;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            rects.push_back(rect_at(left + static_cast<float>(c) * width, top - static_cast<float>(r + 1) * height,
                                    width, height));
        }
    }
    return rects;
}

inline std::vector<RectBox> as_boxes(const std::vector<PageRect>& rects) {
    std::vector<RectBox> boxes;
    for (const auto& r : rects) boxes.push_back(normalise_rect(r));
    return boxes;
}

// One short text in every cell of a `cell_boxes` grid, near the cell's left
// edge and baseline.
inline std::vector<TextItem> cell_texts(float left, float top, int columns, int rows, float width, float height) {
    std::vector<TextItem> items;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            items.push_back(text_at("r" + std::to_string(r) + "c" + std::to_string(c),
                                    left + static_cast<float>(c) * width + 4.0f,
                                    top - static_cast<float>(r + 1) * height + 4.0f, 14.0f));
        }
    }
    return items;
}

}  // namespace folioscope::testing

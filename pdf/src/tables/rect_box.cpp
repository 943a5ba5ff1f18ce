/*
 * Turns page rectangles into boxes of non-negative size and reduces lists of them to a median or
 * common bounds; the bounds rely on that sign, since x + width is the right edge only then.
 */
#include "tables/rect_box.hpp"

#include <algorithm>
#include <cmath>

#include "layout/text_measures.hpp"

namespace folioscope {

RectBox normalise_rect(const PageRect& rect) {
    RectBox box{rect.x, rect.y, rect.width, rect.height};
    if (box.width < 0.0f) {
        // The corner moves while the width is still negative: x 10 with width -4 becomes x 6,
        // width 4.
        box.x += box.width;
        box.width = -box.width;
    }
    if (box.height < 0.0f) {
        box.y += box.height;
        box.height = -box.height;
    }
    return box;
}

bool is_finite_box(const RectBox& box) {
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) &&
           std::isfinite(box.height);
}

float median_value(std::vector<float> values) {
    if (values.empty()) return 0.0f;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    // Only the middle element needs its sorted place, so 4 values give the third smallest; a total
    // order keeps the comparison valid even with NaN.
    std::nth_element(values.begin(), middle, values.end(), total_less);
    return *middle;
}

float median_width(std::span<const RectBox> boxes) {
    std::vector<float> widths;
    widths.reserve(boxes.size());
    for (const auto& box : boxes) widths.push_back(box.width);
    return median_value(std::move(widths));
}

float median_height(std::span<const RectBox> boxes) {
    std::vector<float> heights;
    heights.reserve(boxes.size());
    for (const auto& box : boxes) heights.push_back(box.height);
    return median_value(std::move(heights));
}

BoxBounds bounds_of(std::span<const RectBox> boxes) {
    // Guards boxes[0] and subspan(1) below, which need at least one box.
    if (boxes.empty()) return {};
    BoxBounds bounds{boxes[0].x, boxes[0].y, right_edge(boxes[0]), top_edge(boxes[0])};
    for (const auto& box : boxes.subspan(1)) {
        bounds.left = std::fmin(bounds.left, box.x);
        bounds.bottom = std::fmin(bounds.bottom, box.y);
        bounds.right = std::fmax(bounds.right, right_edge(box));
        bounds.top = std::fmax(bounds.top, top_edge(box));
    }
    return bounds;
}

}  // namespace folioscope

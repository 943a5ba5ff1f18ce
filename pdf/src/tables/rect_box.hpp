#pragma once
// Normalised rectangles for the rectangle table detectors, with the few
// measures over lists of them that the detectors share.
#include <cstdint>
#include <span>
#include <vector>

#include "content/page_records.hpp"

namespace folioscope {

// A rectangle with its lower-left corner in (x, y); width and height are
// never negative. It spans x to x + width and y to y + height.
struct RectBox {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

inline float right_edge(const RectBox& box) { return box.x + box.width; }
inline float top_edge(const RectBox& box) { return box.y + box.height; }

// The rectangle as a box: a negative width moves x left by the width and
// makes it positive; the same for height and y.
RectBox normalise_rect(const PageRect& rect);

// True when every coordinate of the box is a finite number.
bool is_finite_box(const RectBox& box);

// The element at index n / 2 of the values sorted by the IEEE total order
// (for an even count the upper middle value); 0 for no values.
float median_value(std::vector<float> values);
float median_width(std::span<const RectBox> boxes);
float median_height(std::span<const RectBox> boxes);

// The smallest box holding all the given boxes: left, bottom, right, top.
// Minimum and maximum ignore NaN operands.
struct BoxBounds {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};
BoxBounds bounds_of(std::span<const RectBox> boxes);

}  // namespace folioscope

#pragma once
// Measures of positioned items shared by the layout pass and the table
// detectors: the width an item is laid out with and its ends. The classes
// of characters, the total order of floats and the stable sorts they use
// are those of text/.
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/unicode_text.hpp"
#include "content/page_records.hpp"
#include "text/char_classes.hpp"
#include "text/char_counts.hpp"
#include "text/float_order.hpp"

namespace folioscope {

using quorvane::is_ascii_digit;
using quorvane::next_code_point;
using quorvane::trim;

// A minus sign written against its number ("-250", "-11.9"): unlike a hyphen
// it is set apart from what precedes it.
inline bool starts_with_minus_number(std::string_view text) {
    return text.size() >= 2 && text[0] == '-' && text[1] >= '0' && text[1] <= '9';
}

// The width an item occupies: its measured width, or an estimate of half the
// font size per character when it carries none.
float layout_width(const TextItem& item);

// Removes the items whose flag in `marked` (one per item) is set, keeping
// the others in order.
void remove_marked_items(std::vector<TextItem>& items, const std::vector<bool>& marked);
inline float right_end(const TextItem& item) { return item.x + layout_width(item); }
inline float centre_x(const TextItem& item) { return item.x + layout_width(item) * 0.5f; }

}  // namespace folioscope

#pragma once
// The font size most of a document's text is set in.
#include <span>

#include "content/page_records.hpp"
#include "text/size_histogram.hpp"

namespace folioscope {

struct BodyFontStats {
    SizeHistogram histogram;  // truncated size keys -> items
    float body_size = 12.0f;
};

// Counts the items of 9 points or more by size (tenths of a point,
// truncated); the most frequent size wins, the smaller on a tie, and 12
// when no item counts.
BodyFontStats compute_body_font_size(std::span<const TextItem> items);

}  // namespace folioscope

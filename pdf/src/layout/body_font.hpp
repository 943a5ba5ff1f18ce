#pragma once
// The font size most of a document's text is set in.
#include <cstdint>
#include <span>
#include <unordered_map>

#include "content/page_records.hpp"

namespace folioscope {

struct BodyFontStats {
    std::unordered_map<std::int32_t, std::uint64_t> histogram;  // size x 10, truncated -> items
    std::uint64_t total = 0;                                    // items counted
    float body_size = 12.0f;
};

// Counts the items of 9 points or more by size (tenths of a point,
// truncated); the most frequent size wins, the smaller on a tie, and 12
// when no item counts.
BodyFontStats compute_body_font_size(std::span<const TextItem> items);

}  // namespace folioscope

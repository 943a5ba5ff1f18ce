#include "layout/body_font.hpp"

namespace folioscope {

namespace {

// Text smaller than this (footnotes, captions, page furniture) does not vote
// for the body font size.
constexpr float kMinBodyFontSize = 9.0f;

}  // namespace

BodyFontStats compute_body_font_size(std::span<const TextItem> items) {
    BodyFontStats stats;
    for (const auto& item : items) {
        if (item.font_size >= kMinBodyFontSize) stats.histogram.add(truncated_size_key(item.font_size));
    }
    if (const auto key = stats.histogram.most_frequent()) stats.body_size = size_of_key(*key);
    return stats;
}

}  // namespace folioscope

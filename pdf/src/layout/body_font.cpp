#include "layout/body_font.hpp"

#include <limits>

namespace folioscope {

namespace {

// Text smaller than this (footnotes, captions, page furniture) does not vote
// for the body font size.
constexpr float kMinBodyFontSize = 9.0f;

// Tenths of a point, truncated toward zero and saturated at the 32-bit limits.
std::int32_t size_key(float font_size) {
    const float tenths = font_size * 10.0f;
    if (tenths >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(tenths);
}

}  // namespace

BodyFontStats compute_body_font_size(std::span<const TextItem> items) {
    BodyFontStats stats;
    for (const auto& item : items) {
        if (!(item.font_size >= kMinBodyFontSize)) continue;
        ++stats.histogram[size_key(item.font_size)];
        ++stats.total;
    }
    std::int32_t best_key = 0;
    std::uint64_t best_count = 0;
    for (const auto& [key, count] : stats.histogram) {
        if (count > best_count || (count == best_count && key < best_key)) {
            best_key = key;
            best_count = count;
        }
    }
    if (best_count > 0) stats.body_size = static_cast<float>(best_key) / 10.0f;
    return stats;
}

}  // namespace folioscope

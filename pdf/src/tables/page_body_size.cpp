#include "tables/page_body_size.hpp"

#include <cmath>
#include <cstddef>
#include <map>

namespace folioscope {

namespace {

// Sizes are compared to a tenth of a point.
constexpr float kSizeStep = 10.0f;
// A page's own size counts from this many characters of text, set at least
// this share of them in one size, over this multiple of the document's
// body size (the upper end of the body band of the alignment pass).
constexpr std::size_t kMinPageCharacters = 200;
constexpr float kMinDominantShare = 0.6f;
constexpr float kMinLargerFactor = 1.05f;

}  // namespace

float page_body_size(std::span<const TextItem> page_items, float document_body_size) {
    std::map<long, std::size_t> characters_by_size;
    std::size_t total = 0;
    for (const TextItem& item : page_items) {
        if (!std::isfinite(item.font_size) || !(item.font_size > 0.0f)) continue;
        characters_by_size[std::lround(item.font_size * kSizeStep)] += item.text.size();
        total += item.text.size();
    }
    if (total < kMinPageCharacters) return document_body_size;
    long dominant = 0;
    std::size_t most = 0;
    for (const auto& [size, count] : characters_by_size) {
        if (count > most) {
            most = count;
            dominant = size;
        }
    }
    const float size = static_cast<float>(dominant) / kSizeStep;
    if (static_cast<float>(most) < kMinDominantShare * static_cast<float>(total)) return document_body_size;
    return size > kMinLargerFactor * document_body_size ? size : document_body_size;
}

}  // namespace folioscope

#include "tables/page_body_size.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "text/size_histogram.hpp"

namespace folioscope {

namespace {

// A page's own size counts from this many characters of text, set at least
// this share of them in one size, over this multiple of the document's
// body size (the upper end of the body band of the alignment pass).
constexpr std::size_t kMinPageCharacters = 200;
constexpr float kMinDominantShare = 0.6f;
constexpr float kMinLargerFactor = 1.05f;

}  // namespace

float page_body_size(std::span<const TextItem> page_items, float document_body_size) {
    SizeHistogram characters_by_size;
    for (const TextItem& item : page_items) {
        if (!std::isfinite(item.font_size) || !(item.font_size > 0.0f)) continue;
        characters_by_size.add(rounded_size_key(item.font_size), item.text.size());
    }
    const std::uint64_t total = characters_by_size.total;
    if (total < kMinPageCharacters) return document_body_size;
    const std::optional<std::int32_t> dominant = characters_by_size.most_frequent();
    if (!dominant) return document_body_size;
    const std::uint64_t most = characters_by_size.weight_of(*dominant);
    const float size = size_of_key(*dominant);
    if (static_cast<float>(most) < kMinDominantShare * static_cast<float>(total)) return document_body_size;
    return size > kMinLargerFactor * document_body_size ? size : document_body_size;
}

}  // namespace folioscope

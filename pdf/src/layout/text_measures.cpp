#include "layout/text_measures.hpp"

#include "core/unicode_text.hpp"

namespace folioscope {

namespace {
// Without a drawn width, a character is taken as this fraction of the font
// size wide: an average advance for Latin text.
constexpr float kEstimatedCharWidth = 0.5f;
}  // namespace

float layout_width(const TextItem& item) {
    if (item.width > 0.0f) return item.width;
    return static_cast<float>(char_count(item.text)) * item.font_size * kEstimatedCharWidth;
}

void remove_marked_items(std::vector<TextItem>& items, const std::vector<bool>& marked) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (marked[i]) continue;
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
}

}  // namespace folioscope

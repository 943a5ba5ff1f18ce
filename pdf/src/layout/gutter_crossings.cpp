#include "layout/gutter_crossings.hpp"

#include <cmath>
#include <optional>
#include <string_view>

#include "layout/text_measures.hpp"

namespace folioscope {

namespace {

// Where a crossing item is cut: the byte range of its run of spaces and the
// boundary it stands for.
struct GutterCut {
    std::size_t start = 0;
    std::size_t end = 0;
    float boundary = 0.0f;
};

// The estimated x of the scalar at byte `at` of the item's text: the item's
// width shared out evenly over its scalars.
float estimated_x(const TextItem& item, std::size_t at, std::size_t scalars) {
    const auto before = static_cast<float>(count_scalars(std::string_view(item.text).substr(0, at)));
    return item.x + layout_width(item) * before / static_cast<float>(scalars);
}

// The run of two or more spaces nearest the first boundary the item reaches
// over, when it holds one.
std::optional<GutterCut> gutter_cut(const TextItem& item, std::span<const ColumnSpan> spans) {
    const std::string_view text = item.text;
    const float right = right_end(item);
    for (std::size_t k = 0; k + 1 < spans.size(); ++k) {
        const float boundary = spans[k].right;
        if (!(item.x < boundary && right > boundary)) continue;
        const std::size_t scalars = count_scalars(text);
        std::optional<GutterCut> best;
        float nearest = 0.0f;
        for (std::size_t at = text.find("  "); at != std::string_view::npos; at = text.find("  ", at)) {
            std::size_t end = at;
            while (end < text.size() && text[end] == ' ') ++end;
            const float distance = std::fabs(estimated_x(item, at, scalars) - boundary);
            if (at > 0 && end < text.size() && (!best || distance < nearest)) {
                best = GutterCut{at, end, boundary};
                nearest = distance;
            }
            at = end;
        }
        return best;
    }
    return std::nullopt;
}

}  // namespace

void cut_items_at_gutters(std::vector<TextItem>& items, std::span<const ColumnSpan> spans) {
    if (spans.size() < 2) return;
    std::vector<std::optional<GutterCut>> cuts(items.size());
    bool any = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        cuts[i] = gutter_cut(items[i], spans);
        any = any || cuts[i].has_value();
    }
    if (!any) return;
    // The right piece follows its left one, so that the items keep the
    // order they were shown in.
    std::vector<TextItem> out;
    out.reserve(items.size() + items.size() / 2);
    for (std::size_t i = 0; i < items.size(); ++i) {
        TextItem& left = items[i];
        const auto& cut = cuts[i];
        if (!cut) {
            out.push_back(std::move(left));
            continue;
        }
        const std::size_t scalars = count_scalars(left.text);
        const float right = right_end(left);
        TextItem piece = left;
        piece.text = left.text.substr(cut->end);
        piece.x = std::fmax(estimated_x(left, cut->end, scalars), cut->boundary);
        piece.width = right - piece.x;
        left.width = std::fmin(estimated_x(left, cut->start, scalars), cut->boundary) - left.x;
        left.text.resize(cut->start);
        out.push_back(std::move(left));
        out.push_back(std::move(piece));
    }
    items = std::move(out);
}

}  // namespace folioscope

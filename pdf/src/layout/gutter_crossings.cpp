/*
 * Splits text items that run over a column boundary into a left and a right piece, and estimates
 * where an item's visible text and wide gaps lie. cut_items_at_gutters lists the items reaching
 * over each boundary, passes over boundaries that too many unbroken lines cross, chooses cuts
 * through wide_gap_nearest, and only then rebuilds the list. Places inside an item are estimates,
 * so cut_item clamps them to the boundary.
 */
#include "layout/gutter_crossings.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "layout/text_measures.hpp"
#include "text/char_counts.hpp"

namespace folioscope {

namespace {

// Where a crossing item is cut: the byte range of its run of spaces.
struct GutterCut {
    std::size_t start = 0;
    std::size_t end = 0;
    float boundary = 0.0f;
};

// The estimated x of the scalar at byte `at` of the item's text: the item's
// width shared out evenly over its scalars.
float estimated_x(const TextItem& item, std::size_t at, std::size_t scalars) {
    const auto before = static_cast<float>(char_count(std::string_view(item.text).substr(0, at)));
    // With x 100, a layout width of 200 and 20 scalars, a byte that follows 9 scalars lies at 190.
    // Callers come here only with text that holds a gap, so `scalars` is not zero.
    return item.x + layout_width(item) * before / static_cast<float>(scalars);
}

// The run of two or more spaces nearest `boundary`, when the item reaches
// over it and holds one.
std::optional<GutterCut> gutter_cut(const TextItem& item, float boundary) {
    if (item.across || !(item.x < boundary && right_end(item) > boundary)) return std::nullopt;
    const auto gap = wide_gap_nearest(item, boundary);
    if (!gap) return std::nullopt;
    return GutterCut{gap->start, gap->end, boundary};
}

// The right piece is taken first, while `left` still has its whole text and width; the run of
// spaces goes to neither piece. If the run is estimated at 190 to 210 in an item from 100 to 300,
// a boundary at 195 gives pieces 100 to 190 and 210 to 300, while one at 220 moves the right
// piece's start to 220.
void cut_item(TextItem& left, const GutterCut& cut, std::vector<TextItem>& out) {
    const std::size_t scalars = char_count(left.text);
    const float right = right_end(left);
    TextItem piece = left;
    piece.text = left.text.substr(cut.end);
    piece.x = std::fmax(estimated_x(left, cut.end, scalars), cut.boundary);
    piece.width = right - piece.x;
    left.width = std::fmin(estimated_x(left, cut.start, scalars), cut.boundary) - left.x;
    left.text.resize(cut.start);
    out.push_back(std::move(left));
    out.push_back(std::move(piece));
}

}  // namespace

float ink_right_end(const TextItem& item) {
    const std::string_view text = item.text;
    std::size_t kept = text.size();
    while (kept > 0 && text[kept - 1] == ' ') --kept;
    // Text that is empty or all spaces keeps its full right end, which also keeps the division
    // below from a zero count. Two trailing spaces among 20 scalars take a tenth off the width.
    if (kept == text.size() || kept == 0) return right_end(item);
    const auto trailing = static_cast<float>(text.size() - kept);
    const auto scalars = static_cast<float>(char_count(text));
    return right_end(item) - layout_width(item) * trailing / scalars;
}

std::optional<WideGap> wide_gap_nearest(const TextItem& item, float at) {
    const std::string_view text = item.text;
    if (!holds_wide_gap(text)) return std::nullopt;
    const std::size_t scalars = char_count(text);
    std::optional<WideGap> best;
    for (std::size_t start = text.find("  "); start != std::string_view::npos; start = text.find("  ", start)) {
        std::size_t end = start;
        while (end < text.size() && text[end] == ' ') ++end;
        const WideGap gap{start, end, estimated_x(item, start, scalars), estimated_x(item, end, scalars)};
        const bool nearer = !best || std::fabs(gap.start_x - at) < std::fabs(best->start_x - at);
        // Runs at the very start or end of the text part no words and are passed over; on a tie
        // the earlier run stays.
        if (start > 0 && end < text.size() && nearer) best = gap;
        start = end;
    }
    return best;
}

bool holds_wide_gap(std::string_view text) {
    const std::size_t at = text.find("  ");
    if (at == std::string_view::npos || at == 0) return false;
    return text.find_first_not_of(' ', at) != std::string_view::npos;
}

bool crosses_as_a_line(const TextItem& item, float boundary) {
    return !item.across && item.x < boundary && right_end(item) > boundary && ink_right_end(item) > boundary &&
           !holds_wide_gap(item.text);
}

void cut_items_at_gutters(std::vector<TextItem>& items, std::span<const ColumnSpan> spans) {
    if (spans.size() < 2) return;
    // Only the items that reach over a boundary are looked at again.
    std::vector<std::pair<std::size_t, float>> reaching;  // item, boundary
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t k = 0; k + 1 < spans.size(); ++k) {
            const float boundary = spans[k].right;
            if (items[i].x < boundary && right_end(items[i]) > boundary) reaching.emplace_back(i, boundary);
        }
    }
    if (reaching.empty()) return;
    std::vector<std::optional<GutterCut>> cuts(items.size());
    bool any = false;
    for (std::size_t k = 0; k + 1 < spans.size(); ++k) {
        const float boundary = spans[k].right;
        const auto crossing = std::count_if(reaching.begin(), reaching.end(), [&](const auto& entry) {
            // Exact float equality holds here because both sides are copies of the same span's
            // right edge.
            return entry.second == boundary && crosses_as_a_line(items[entry.first], boundary);
        });
        if (static_cast<std::size_t>(crossing) > kMaxLinesAcrossGutter) continue;
        for (const auto& [index, at] : reaching) {
            // An item over several boundaries is cut once, at the first boundary from the left
            // that yields a cut.
            if (at != boundary || cuts[index]) continue;
            cuts[index] = gutter_cut(items[index], boundary);
            any = any || cuts[index].has_value();
        }
    }
    if (!any) return;
    // The right piece follows its left one, so that the items keep the
    // order they were shown in.
    std::vector<TextItem> out;
    out.reserve(items.size() + items.size() / 2);
    // The cuts hold byte offsets into the unchanged texts and are indexed by old position, so the
    // pieces go to a separate list.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (cuts[i]) {
            cut_item(items[i], *cuts[i], out);
        } else {
            out.push_back(std::move(items[i]));
        }
    }
    items = std::move(out);
}

}  // namespace folioscope

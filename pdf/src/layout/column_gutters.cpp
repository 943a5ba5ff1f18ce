#include "layout/column_gutters.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "layout/text_measures.hpp"
#include "text/figures.hpp"

namespace folioscope {

namespace {

// A page with fewer text items is too sparse to show a gutter.
constexpr std::size_t kMinItems = 40;
// A gutter needs at least this many left edges on either side of it.
constexpr std::size_t kMinSideEdges = 20;
// The gap between neighbouring left edges that may hold a gutter, in points.
constexpr float kMinGap = 30.0f;
// Two gutter candidates this far apart mean the page is not two clean columns.
constexpr float kGutterSpacing = 50.0f;
// Gutters are sought between these fractions of the left edges' spread
// (the middle 60 %), never near the page's sides.
constexpr float kGutterBandStart = 0.2f;
constexpr float kGutterBandEnd = 0.8f;
// Each side of a gutter holds at least one n-th of the item centres...
constexpr std::size_t kMinSideShareDivisor = 5;
// ...and at most one n-th of the items (but at least the floor) cross it.
constexpr std::size_t kMaxCrossingDivisor = 20;
constexpr std::size_t kMinCrossingAllowance = 2;
// A label column holds under this share of numeric cells...
constexpr float kMaxLabelNumericShare = 0.3f;
// ...the column beside it at least this share...
constexpr float kMinValueNumericShare = 0.7f;
// ...and this share of its items sit on a label's line (within the tolerance
// in points): then the two sides are one table, not two text columns.
constexpr float kMinSameLineShare = 0.5f;
constexpr float kSameLineTolerance = 5.0f;
// A cell whose characters are at least this share numeric is a number cell.
constexpr float kMinNumericCharShare = 0.6f;
// A rect narrower than this share of the span belongs to it...
constexpr float kMaxNarrowRectShare = 0.7f;
// ...as does a wider one with at least this share of its width over the span.
constexpr float kMinRectOverlapShare = 0.7f;

// Centre and crossing use the measured width as it is.
float raw_centre(const TextItem& item) { return item.x + item.width * 0.5f; }

// Gap midpoints between neighbouring left edges, with at least 20 edges on
// either side, inside the middle 60 % of the left edges.
std::vector<float> gutter_candidates(const std::vector<float>& xs) {
    const std::size_t n = xs.size();
    const float first = xs.front();
    const float last = xs.back();
    const float lo = first + kGutterBandStart * (last - first);
    const float hi = first + kGutterBandEnd * (last - first);
    std::vector<float> candidates;
    for (std::size_t l = kMinSideEdges; l + kMinSideEdges <= n; ++l) {
        const float gap = xs[l] - xs[l - 1];
        const float mid = (xs[l] + xs[l - 1]) * 0.5f;
        if (gap >= kMinGap && lo <= mid && mid <= hi) candidates.push_back(mid);
    }
    return candidates;
}

// For each candidate (ascending), the number of items with x < t < x + width.
std::vector<std::size_t> crossings_at(std::span<const TextItem> items, const std::vector<float>& candidates) {
    std::vector<std::ptrdiff_t> delta(candidates.size() + 1, 0);
    for (const auto& item : items) {
        const float end = item.x + item.width;
        if (!(item.width > 0.0f) || std::isnan(item.x) || std::isnan(end)) continue;
        const auto first = std::upper_bound(candidates.begin(), candidates.end(), item.x);
        const auto past = std::lower_bound(candidates.begin(), candidates.end(), end);
        if (first >= past) continue;
        ++delta[static_cast<std::size_t>(first - candidates.begin())];
        --delta[static_cast<std::size_t>(past - candidates.begin())];
    }
    std::vector<std::size_t> crossings(candidates.size());
    std::ptrdiff_t running = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        running += delta[i];
        crossings[i] = static_cast<std::size_t>(running);
    }
    return crossings;
}

bool numeric_column_beside_labels(std::span<const TextItem> items, float gutter) {
    std::vector<const TextItem*> left;
    std::vector<const TextItem*> right;
    for (const auto& item : items) (raw_centre(item) < gutter ? left : right).push_back(&item);
    if (left.empty() || right.empty()) return false;
    const auto share = [](std::size_t part, std::size_t whole) {
        return static_cast<float>(part) / static_cast<float>(whole);
    };
    return share(count_numeric_cells(left), left.size()) < kMaxLabelNumericShare &&
           share(count_numeric_cells(right), right.size()) >= kMinValueNumericShare &&
           share(count_same_line_items(right, left, kSameLineTolerance), right.size()) >= kMinSameLineShare;
}

}  // namespace

std::vector<ColumnSpan> detect_column_gutters(std::span<const TextItem> items) {
    const std::size_t n = items.size();
    if (n < kMinItems) return {};
    std::vector<float> xs;
    xs.reserve(n);
    for (const auto& item : items) xs.push_back(item.x);
    std::sort(xs.begin(), xs.end(), TotalLess{});
    const auto candidates = gutter_candidates(xs);
    if (candidates.empty()) return {};

    std::vector<float> centres;
    centres.reserve(n);
    for (const auto& item : items) {
        if (!std::isnan(raw_centre(item))) centres.push_back(raw_centre(item));
    }
    std::sort(centres.begin(), centres.end());
    const auto crossings = crossings_at(items, candidates);

    std::vector<std::size_t> balanced;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto left = static_cast<std::size_t>(
            std::lower_bound(centres.begin(), centres.end(), candidates[i]) - centres.begin());
        if (std::min(left, n - left) >= n / kMinSideShareDivisor) balanced.push_back(i);
    }
    if (balanced.empty()) return {};
    std::size_t gutter = balanced.front();
    for (const std::size_t i : balanced) {
        if (crossings[i] < crossings[gutter]) gutter = i;
    }
    if (crossings[gutter] > std::max<std::size_t>(n / kMaxCrossingDivisor, kMinCrossingAllowance)) return {};

    // A second place far enough from the first that could also be a gutter
    // means the page is not a clean two-column page.
    float last_kept = candidates[balanced.front()];
    for (const std::size_t i : balanced) {
        if (candidates[i] - last_kept >= kGutterSpacing) return {};
    }
    const float g = candidates[gutter];
    if (numeric_column_beside_labels(items, g)) return {};
    return {ColumnSpan{xs.front(), g}, ColumnSpan{g, xs.back()}};
}

std::size_t count_numeric_cells(std::span<const TextItem* const> items) {
    std::size_t count = 0;
    for (const TextItem* item : items) {
        const auto t = trim(item->text);
        if (t.empty()) continue;
        std::size_t characters = 0;
        std::size_t numeric = 0;
        for (std::size_t pos = 0; pos < t.size(); ++characters) {
            if (is_figure_char(next_code_point(t, pos), kCurrencySigns)) ++numeric;
        }
        if (static_cast<float>(numeric) / static_cast<float>(characters) >= kMinNumericCharShare) ++count;
    }
    return count;
}

std::size_t count_same_line_items(std::span<const TextItem* const> items, std::span<const TextItem* const> others,
                                  float tolerance) {
    std::vector<float> ys;
    ys.reserve(others.size());
    for (const TextItem* other : others) {
        if (!std::isnan(other->y)) ys.push_back(other->y);
    }
    std::sort(ys.begin(), ys.end());
    // The nearest y on either side decides whether any lies within tolerance.
    return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [&](const TextItem* item) {
        const auto at = std::lower_bound(ys.begin(), ys.end(), item->y);
        if (at != ys.end() && std::fabs(*at - item->y) < tolerance) return true;
        return at != ys.begin() && std::fabs(*std::prev(at) - item->y) < tolerance;
    }));
}

std::vector<PageRect> rects_over_span(std::span<const PageRect> rects, std::uint32_t page, float left, float right) {
    std::vector<PageRect> chosen;
    for (const auto& rect : rects) {
        if (rect.page != page) continue;
        const float rect_left = std::fmin(rect.x, rect.x + rect.width);
        const float rect_right = std::fmax(rect.x, rect.x + rect.width);
        const float width = rect_right - rect_left;
        const float overlap = std::fmin(rect_right, right) - std::fmax(rect_left, left);
        if (!(overlap > 0.0f)) continue;
        if (width < kMaxNarrowRectShare * (right - left) || overlap >= kMinRectOverlapShare * width) chosen.push_back(rect);
    }
    return chosen;
}

}  // namespace folioscope

#include "layout/text_columns.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "core/limits.hpp"
#include "layout/gutter_crossings.hpp"
#include "layout/prose_gutter.hpp"
#include "layout/text_measures.hpp"

namespace folioscope {

namespace {

using ItemRefs = std::span<const TextItem* const>;

// Text narrower than this, in points, is one column.
constexpr float kMinTextWidth = 200.0f;
// A page with fewer items is one column.
constexpr std::size_t kMinItems = 20;
// A page needs this many items before a coverage valley may split it.
constexpr std::size_t kValleyItems = 100;
// A valley's peaks are sought this many bins to either side of it.
constexpr std::size_t kValleyWindow = 25;
// The larger side of a gutter holds at least this many items, the smaller
// at least this many.
constexpr std::size_t kMinLargerSide = 10;
constexpr std::size_t kMinSmallerSide = 3;
// A side that is at least this share lone bullets is a list, not a column.
constexpr float kMaxBulletShare = 0.8f;
// The two sides of a gutter share at least this share of the text's height.
constexpr float kMinGutterSideOverlap = 0.3f;
// At most this many gutters are kept on a page.
constexpr std::size_t kMaxGutters = 3;
// Items wider than this share of the text width are left out of coverage.
constexpr float kMaxBinnedWidthShare = 0.6f;
// Bins covered by at most this share of the peak coverage are gaps.
constexpr float kLowCoverageShare = 0.15f;
// A bin covered by at most this share of the peak coverage may lie in a
// gutter that labels or joined lines hide from the low runs.
constexpr float kMaxDipShare = 1.0f / 3.0f;
// A gutter lies further than this share of the text width from either side.
constexpr float kMarginShare = 0.05f;
// A gap run narrower than this many points holds no gutter.
constexpr std::size_t kMinRunWidth = 8;
// The coverage profile is smoothed over this many bins either side.
constexpr std::size_t kSmoothRadius = 2;
// A valley's floor is covered at least this much, and stays within the slack
// of its value this many bins to either side.
constexpr float kMinValleyCoverage = 1.0f;
constexpr std::size_t kValleyFloorBins = 3;
constexpr float kValleyFloorSlack = 0.5f;
// The peaks either side of a valley reach at least this coverage...
constexpr float kMinValleyPeak = 20.0f;
// ...the lower is at least this share of the higher...
constexpr float kMinPeakBalance = 0.4f;
// ...and the valley is below this share of the lower.
constexpr float kMaxValleyDepth = 0.6f;
// The gap run made from a valley reaches this many bins before and after it.
constexpr std::size_t kValleyRunBefore = 2;
constexpr std::size_t kValleyRunAfter = 3;
// A prose column is at least this wide in points...
constexpr float kMinProseWidth = 120.0f;
// ...holds at least this many items and lines...
constexpr std::size_t kMinProseItems = 8;
constexpr std::size_t kMinProseLines = 8;
// ...(items within this many points of height form a line)...
constexpr float kProseLineTolerance = 3.0f;
// ...of which at least this share reach this share of its width...
constexpr float kMinFullLineShare = 0.4f;
constexpr float kFullLineWidthShare = 0.45f;
// ...with at most this many items a line.
constexpr float kMaxItemsPerLine = 3.5f;
// Two columns split at a gap of at least this many points...
constexpr float kMinSplitGap = 15.0f;
// ...at least this share of the text width from either side...
constexpr float kMinSplitMarginShare = 0.1f;
// ...whose sides share at least this share of their height (over at least
// the floor, in points).
constexpr float kMinSplitOverlap = 0.2f;
constexpr float kMinSplitExtent = 1.0f;
// Gutter runs up to this many are judged by a pass over the items each.
constexpr std::size_t kScannedRuns = 4;
// A vertical gap of more than this many font sizes (and this many points)
// with no item at any x cuts a page into bands: a table or figure set across
// the page above or below the columns.
constexpr float kBandGapFactor = 2.5f;
constexpr float kMinBandGap = 18.0f;
// At most this many of the fullest bands are searched for columns, so that
// a page cut into many bands costs a few passes over its items.
constexpr std::size_t kMaxSearchedBands = 4;
// A band is also cut in two at its widest vertical gap when that gap is wider
// than this many font sizes.
constexpr float kInnerCutFactor = 1.5f;

// Lone characters that mark list items; a "column" of them is a bulleted list.
constexpr std::array<char32_t, 10> kBullets = {0x2022, 0x25A0, 0x25A1, 0x25AA, 0x25AB,
                                               0x25C6, 0x25C7, 0x25CB, 0x25CF, 0x25E6};

bool is_lone_bullet(std::string_view text) {
    const auto t = trim(text);
    if (t.empty()) return false;
    std::size_t pos = 0;
    const char32_t c = next_code_point(t, pos);
    return pos == t.size() && std::find(kBullets.begin(), kBullets.end(), c) != kBullets.end();
}

// Vertical extent of a group of items.
struct Extent {
    float top = std::numeric_limits<float>::quiet_NaN();
    float bottom = std::numeric_limits<float>::quiet_NaN();

    void add(float y) {
        top = std::fmax(top, y);
        bottom = std::fmin(bottom, y);
    }
};

float vertical_overlap(const Extent& a, const Extent& b) {
    return std::fmax(0.0f, std::fmin(a.top, b.top) - std::fmax(a.bottom, b.bottom));
}

// Items split by centre at x position `at` (a NaN centre on neither side).
struct Sides {
    std::vector<const TextItem*> left;
    std::vector<const TextItem*> right;
};

Sides split_by_centre(ItemRefs items, float at) {
    Sides sides;
    for (const TextItem* item : items) {
        const float centre = centre_x(*item);
        if (centre <= at) sides.left.push_back(item);
        else if (centre > at) sides.right.push_back(item);
    }
    return sides;
}

Extent extent_of(const std::vector<const TextItem*>& items) {
    Extent extent;
    for (const TextItem* item : items) extent.add(item->y);
    return extent;
}

bool sides_too_small(const Sides& sides) {
    const auto larger = std::max(sides.left.size(), sides.right.size());
    const auto smaller = std::min(sides.left.size(), sides.right.size());
    return larger < kMinLargerSide || smaller < kMinSmallerSide;
}

// Size, vertical extent and lone bullets of one side of a split.
struct SideStats {
    std::size_t count = 0;
    std::size_t bullets = 0;
    Extent extent;

    void add(float y, bool bullet) {
        ++count;
        if (bullet) ++bullets;
        extent.add(y);
    }
};

// Items ordered by one position, with the stats of every prefix and suffix
// of that order: the side of any split is then a binary search, so judging
// many gap runs stays near-linear in the items.
struct OrderedSides {
    std::vector<float> keys;
    std::vector<SideStats> prefix;  // prefix[k]: the first k items
    std::vector<SideStats> suffix;  // suffix[k]: the items from k on
};

// `bullets[i]`: whether items[i] is a lone bullet, found once for all orders.
OrderedSides order_by(ItemRefs items, const std::vector<bool>& bullets, float (*key)(const TextItem&)) {
    std::vector<std::pair<float, std::size_t>> keyed;
    keyed.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const float value = key(*items[i]);
        if (!std::isnan(value)) keyed.emplace_back(value, i);  // NaN lies on no side
    }
    sort_stably(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    OrderedSides sides;
    const std::size_t n = keyed.size();
    sides.prefix.resize(n + 1);
    sides.suffix.resize(n + 1);
    sides.keys.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = keyed[k].second;
        sides.keys.push_back(keyed[k].first);
        sides.prefix[k + 1] = sides.prefix[k];
        sides.prefix[k + 1].add(items[i]->y, bullets[i]);
    }
    for (std::size_t k = n; k-- > 0;) {
        const std::size_t i = keyed[k].second;
        sides.suffix[k] = sides.suffix[k + 1];
        sides.suffix[k].add(items[i]->y, bullets[i]);
    }
    return sides;
}

float item_x(const TextItem& item) { return item.x; }
float item_centre(const TextItem& item) { return centre_x(item); }
float item_right(const TextItem& item) { return right_end(item); }

std::size_t count_at_most(const OrderedSides& sides, float at) {
    return static_cast<std::size_t>(std::upper_bound(sides.keys.begin(), sides.keys.end(), at) - sides.keys.begin());
}

std::size_t count_below(const OrderedSides& sides, float at) {
    return static_cast<std::size_t>(std::lower_bound(sides.keys.begin(), sides.keys.end(), at) - sides.keys.begin());
}

// The orders a gutter is judged by: centres, or right ends and left edges.
struct GutterIndex {
    OrderedSides by_centre;
    OrderedSides by_right;
    OrderedSides by_left;
};

GutterIndex gutter_index(ItemRefs items, const std::vector<bool>& bullets, bool by_centre) {
    GutterIndex index;
    if (by_centre) {
        index.by_centre = order_by(items, bullets, item_centre);
    } else {
        index.by_right = order_by(items, bullets, item_right);
        index.by_left = order_by(items, bullets, item_x);
    }
    return index;
}

using SidePair = std::pair<SideStats, SideStats>;

SidePair sides_at(const GutterIndex& index, float at, bool by_centre) {
    if (by_centre) {
        const std::size_t k = count_at_most(index.by_centre, at);
        return {index.by_centre.prefix[k], index.by_centre.suffix[k]};
    }
    return {index.by_right.prefix[count_at_most(index.by_right, at)],
            index.by_left.suffix[count_below(index.by_left, at)]};
}

// The same sides as `sides_at`, by one pass over the items: a key lies in
// the prefix up to `at` when !(at < key) (what upper_bound counts) and in
// the suffix from `at` when !(key < at) (lower_bound); NaN keys in neither.
SidePair scanned_sides(ItemRefs items, const std::vector<bool>& bullets, float at, bool by_centre) {
    SidePair sides;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TextItem& item = *items[i];
        if (by_centre) {
            const float centre = item_centre(item);
            if (std::isnan(centre)) continue;
            (at < centre ? sides.second : sides.first).add(item.y, bullets[i]);
            continue;
        }
        const float right = item_right(item);
        if (!std::isnan(right) && !(at < right)) sides.first.add(item.y, bullets[i]);
        if (!std::isnan(item.x) && !(item.x < at)) sides.second.add(item.y, bullets[i]);
    }
    return sides;
}

struct AcceptedRun {
    GapRun run;
    std::size_t left_count = 0;
    std::size_t right_count = 0;

    float score() const {
        return static_cast<float>(run.end - run.start) * static_cast<float>(std::min(left_count, right_count));
    }
};

float gutter_of(const GapRun& run, float min_x) { return min_x + static_cast<float>(run.start + run.end); }

std::optional<AcceptedRun> judge_run(const GapRun& run, const SidePair& sides, float y_range) {
    const auto& [left, right] = sides;
    const std::size_t larger = std::max(left.count, right.count);
    const SideStats& smaller = right.count < left.count ? right : left;
    if (larger < kMinLargerSide || smaller.count < kMinSmallerSide) return std::nullopt;
    if (static_cast<float>(smaller.bullets) / static_cast<float>(smaller.count) >= kMaxBulletShare) return std::nullopt;
    if (y_range > 0.0f && vertical_overlap(left.extent, right.extent) / y_range < kMinGutterSideOverlap) return std::nullopt;
    return AcceptedRun{run, left.count, right.count};
}

// At most three runs: the best scoring ones, back in position order.
void keep_best_three(std::vector<AcceptedRun>& runs) {
    if (runs.size() <= kMaxGutters) return;
    sort_stably(runs.begin(), runs.end(),
                [](const AcceptedRun& a, const AcceptedRun& b) { return a.score() > b.score(); });
    runs.resize(kMaxGutters);
    sort_stably(runs.begin(), runs.end(),
                [](const AcceptedRun& a, const AcceptedRun& b) { return a.run.start < b.run.start; });
}

// Coverage histogram in 2-point bins; items wider than 0.6 of the text
// width (titles across columns) are left out. Ranges are added through a
// difference array, so the cost is items + bins whatever the item widths.
template <typename EndOf>
std::vector<std::uint32_t> coverage_histogram(ItemRefs items, float min_x, float range, std::size_t bins,
                                              EndOf end_of) {
    std::vector<std::int64_t> delta(bins + 1, 0);
    const float limit = static_cast<float>(bins);
    auto to_bin = [limit](float value) {
        if (!(value > 0.0f)) return std::size_t{0};
        return static_cast<std::size_t>(std::min(value, limit));
    };
    for (const TextItem* item : items) {
        if (!(layout_width(*item) <= kMaxBinnedWidthShare * range)) continue;
        const std::size_t start = to_bin(std::floor((item->x - min_x) * 0.5f));
        const std::size_t end = to_bin(std::ceil((end_of(*item) - min_x) * 0.5f));
        if (start >= end) continue;
        ++delta[start];
        --delta[end];
    }
    std::vector<std::uint32_t> counts(bins);
    std::int64_t running = 0;
    for (std::size_t k = 0; k < bins; ++k) {
        running += delta[k];
        counts[k] = static_cast<std::uint32_t>(running);
    }
    return counts;
}

std::vector<GapRun> low_runs(const std::vector<std::uint32_t>& counts) {
    const std::uint32_t peak = *std::max_element(counts.begin(), counts.end());
    const auto threshold = static_cast<std::uint32_t>(kLowCoverageShare * static_cast<float>(peak));
    std::vector<GapRun> runs;
    for (std::size_t k = 0; k < counts.size();) {
        if (counts[k] > threshold) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < counts.size() && counts[end] <= threshold) ++end;
        runs.push_back({k, end});
        k = end;
    }
    return runs;
}

bool strictly_inside_margins(float units_from_min_x, float range) {
    return units_from_min_x > kMarginShare * range && units_from_min_x < range - kMarginShare * range;
}

std::vector<GapRun> retained_runs(const std::vector<GapRun>& runs, float range) {
    std::vector<GapRun> kept;
    for (const auto& run : runs) {
        if ((run.end - run.start) * 2 < kMinRunWidth) continue;
        if (strictly_inside_margins(static_cast<float>(run.start + run.end), range)) kept.push_back(run);
    }
    return kept;
}

std::vector<float> smoothed_profile(const std::vector<std::uint32_t>& counts) {
    const std::size_t bins = counts.size();
    std::vector<float> smooth(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        const std::size_t first = k >= kSmoothRadius ? k - kSmoothRadius : 0;
        const std::size_t last = std::min(k + kSmoothRadius, bins - 1);
        std::uint64_t sum = 0;
        for (std::size_t j = first; j <= last; ++j) sum += counts[j];
        smooth[k] = static_cast<float>(sum) / static_cast<float>(last - first + 1);
    }
    return smooth;
}

struct Valley {
    std::size_t bin = 0;
    float depth_ratio = 0.0f;
};

float window_peak(const std::vector<float>& smooth, std::size_t first, std::size_t last) {
    float peak = 0.0f;
    for (std::size_t j = first; j <= last; ++j) peak = std::fmax(peak, smooth[j]);
    return peak;
}

std::optional<Valley> valley_at(const std::vector<float>& smooth, std::size_t k, float range) {
    const float v = smooth[k];
    if (!(v >= kMinValleyCoverage)) return std::nullopt;
    for (std::size_t j = k - kValleyFloorBins; j <= k + kValleyFloorBins; ++j) {
        if (!(smooth[j] >= v - kValleyFloorSlack)) return std::nullopt;
    }
    const float left_peak = window_peak(smooth, k - kValleyWindow, k - 1);
    const float right_peak = window_peak(smooth, k + 1, k + kValleyWindow);
    if (left_peak < kMinValleyPeak || right_peak < kMinValleyPeak) return std::nullopt;
    const float low = std::fmin(left_peak, right_peak);
    if (low / std::fmax(left_peak, right_peak) < kMinPeakBalance) return std::nullopt;
    const float ratio = v / low;
    if (!(ratio < kMaxValleyDepth)) return std::nullopt;
    if (!strictly_inside_margins(static_cast<float>(2 * k), range)) return std::nullopt;
    return Valley{k, ratio};
}

// The deepest valley of the smoothed profile (the first of equally deep
// ones), which is also the representative of its chain of close valleys.
std::optional<Valley> deepest_valley(const std::vector<std::uint32_t>& counts, float range) {
    const std::size_t bins = counts.size();
    if (bins <= 2 * kValleyWindow) return std::nullopt;
    const auto smooth = smoothed_profile(counts);
    std::optional<Valley> best;
    for (std::size_t k = kValleyWindow; k < bins - kValleyWindow; ++k) {
        const auto valley = valley_at(smooth, k, range);
        if (valley && (!best || valley->depth_ratio < best->depth_ratio)) best = valley;
    }
    return best;
}

std::vector<ColumnSpan> single_span(float min_x, float max_right) { return {ColumnSpan{min_x, max_right}}; }

std::vector<ColumnSpan> two_columns_or_one(ItemRefs items, float min_x, float max_right) {
    auto spans = split_two_columns(items, min_x, max_right);
    return spans.size() == 2 ? spans : single_span(min_x, max_right);
}

std::vector<ColumnSpan> columns_from_valley(ItemRefs items, const std::vector<std::uint32_t>& counts,
                                            float min_x, float max_right, float range) {
    if (const auto valley = deepest_valley(counts, range)) {
        const GapRun run{valley->bin - kValleyRunBefore, valley->bin + kValleyRunAfter};
        auto spans = split_at_gutters(std::span(&run, 1), items, min_x, max_right, true);
        if (spans.size() >= 2 && is_prose_column(spans, items)) return spans;
    }
    return two_columns_or_one(items, min_x, max_right);
}

// Columns of running text whose gutter the spaces that end their lines
// narrow below a gap run (a sentence that runs on into the next line ends
// the line with the space between them): the gutter found from where each
// line's last visible character ends, taken when every column reads as prose.
std::vector<ColumnSpan> prose_columns_by_ink(ItemRefs items, const std::vector<GapRun>& low, float min_x,
                                             float max_right, float range, std::size_t bins) {
    // A gutter so narrowed still leaves a low run of the coverage inside the
    // text; without a line that ends in a space the coverage is the one
    // searched.
    const auto inside = [&](const GapRun& run) {
        return strictly_inside_margins(static_cast<float>(run.start + run.end), range);
    };
    if (std::none_of(low.begin(), low.end(), inside) ||
        std::none_of(items.begin(), items.end(), [](const TextItem* item) { return item->text.ends_with(' '); })) {
        return {};
    }
    const auto runs = retained_runs(low_runs(coverage_histogram(items, min_x, range, bins, ink_right_end)), range);
    if (runs.empty()) return {};
    auto spans = split_at_gutters(runs, items, min_x, max_right, true);
    if (spans.size() < 2 || !is_prose_column(spans, items)) return {};
    // No line of one column crosses into the next (two lines joined over the
    // gutter, which are cut there, apart), a title across them at most.
    for (std::size_t k = 0; k + 1 < spans.size(); ++k) {
        const float boundary = spans[k].right;
        const auto crossing = std::count_if(items.begin(), items.end(), [&](const TextItem* item) {
            return crosses_as_a_line(*item, boundary);
        });
        if (static_cast<std::size_t>(crossing) > kMaxLinesAcrossGutter) return {};
    }
    return spans;
}

// The least covered bin strictly inside the margins (the first of equally
// low ones), when at most kMaxDipShare of the peak coverage covers it.
std::optional<std::size_t> least_covered_bin(const std::vector<std::uint32_t>& counts, float range) {
    const std::uint32_t peak = *std::max_element(counts.begin(), counts.end());
    std::optional<std::size_t> least;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (!strictly_inside_margins(static_cast<float>(2 * k + 1), range)) continue;
        if (!least || counts[k] < counts[*least]) least = k;
    }
    if (!least || !(static_cast<float>(counts[*least]) <= kMaxDipShare * static_cast<float>(peak))) return std::nullopt;
    return least;
}

// Two columns of running text whose gutter is too narrow for a gap run,
// or crossed by labels or a caption outside the columns: the clear channel
// between the blocks near a low run of the coverage by the lines' ink (the
// widest found).
BandColumns prose_columns_by_channel(ItemRefs items, float min_x, float max_right, float range, std::size_t bins) {
    const auto counts = coverage_histogram(items, min_x, range, bins, ink_right_end);
    auto low = low_runs(counts);
    if (std::none_of(low.begin(), low.end(), [&](const GapRun& run) {
            return strictly_inside_margins(static_cast<float>(run.start + run.end), range);
        })) {
        // Labels standing over the gutter above or below the columns, and
        // lines joined over it (left out of the coverage), can lift it above
        // the low share: the least covered place inside the margins is tried.
        if (const auto dip = least_covered_bin(counts, range)) low = {GapRun{*dip, *dip + 1}};
    }
    std::vector<float> candidates;
    for (const GapRun& run : low) {
        const auto centre = static_cast<float>(run.start + run.end);
        if (strictly_inside_margins(centre, range) && candidates.size() < kScannedRuns) {
            candidates.push_back(min_x + centre);
        }
    }
    if (candidates.empty()) return {};
    const auto widest = clear_prose_gutter(items, candidates);
    if (!widest) return {};
    const float boundary = (widest->channel.left + widest->channel.right) * 0.5f;
    return {{ColumnSpan{min_x, boundary}, ColumnSpan{boundary, max_right}}, widest->top,
            -std::numeric_limits<float>::infinity()};
}

std::vector<ColumnSpan> columns_from_runs(ItemRefs items, const std::vector<GapRun>& runs, float min_x,
                                          float max_right, bool table_page) {
    for (const bool by_centre : {true, false}) {
        auto spans = split_at_gutters(runs, items, min_x, max_right, by_centre);
        if (spans.size() >= 2) return spans;
    }
    if (table_page) return single_span(min_x, max_right);
    return two_columns_or_one(items, min_x, max_right);
}

struct ProseLine {
    float reference_y = 0.0f;
    float left = std::numeric_limits<float>::quiet_NaN();
    float right = std::numeric_limits<float>::quiet_NaN();
};

bool span_reads_as_prose(const ColumnSpan& span, ItemRefs items) {
    const float width = span.right - span.left;
    if (width < kMinProseWidth) return false;
    std::vector<const TextItem*> members;
    for (const TextItem* item : items) {
        const float centre = centre_x(*item);
        if (centre >= span.left && centre <= span.right) members.push_back(item);
    }
    if (members.size() < kMinProseItems) return false;
    sort_stably(members.begin(), members.end(),
                [](const TextItem* a, const TextItem* b) { return total_less(b->y, a->y); });
    std::vector<ProseLine> lines;
    for (const TextItem* item : members) {
        if (lines.empty() || !(std::fabs(lines.back().reference_y - item->y) < kProseLineTolerance)) {
            lines.push_back({item->y});
        }
        auto& line = lines.back();
        line.left = std::fmin(line.left, std::fmax(item->x, span.left));
        line.right = std::fmax(line.right, std::fmin(right_end(*item), span.right));
    }
    const auto full = std::count_if(lines.begin(), lines.end(), [&](const ProseLine& line) {
        return std::fmax(line.right - line.left, 0.0f) >= kFullLineWidthShare * width;
    });
    const auto line_count = static_cast<float>(lines.size());
    return lines.size() >= kMinProseLines && static_cast<float>(full) / line_count >= kMinFullLineShare &&
           static_cast<float>(members.size()) / line_count <= kMaxItemsPerLine;
}

// The columns of a set of items of one page, [min_x, max_right] their
// horizontal extent.
std::vector<ColumnSpan> columns_of_items(ItemRefs page_items, float min_x, float max_right, bool table_page) {
    const float range = max_right - min_x;
    if (!(range >= kMinTextWidth) || page_items.size() < kMinItems) return single_span(min_x, max_right);
    const float half_range = std::ceil(range * 0.5f);
    // The histogram is sized by the text width; absurd or infinite widths
    // never size an allocation.
    if (!(half_range <= static_cast<float>(quorvane::limits::pdf_column_bins))) {
        return single_span(min_x, max_right);
    }
    const auto bins = std::max<std::size_t>(1, static_cast<std::size_t>(half_range));
    const auto counts =
        coverage_histogram(page_items, min_x, range, bins, [](const TextItem& item) { return right_end(item); });
    const auto low = low_runs(counts);
    const auto runs = retained_runs(low, range);
    if (runs.empty() && !table_page) {
        auto spans = prose_columns_by_ink(page_items, low, min_x, max_right, range, bins);
        if (spans.size() >= 2) return spans;
    }
    if (runs.empty() && page_items.size() >= kValleyItems && !table_page) {
        return columns_from_valley(page_items, counts, min_x, max_right, range);
    }
    return columns_from_runs(page_items, runs, min_x, max_right, table_page);
}

struct PageItemRefs {
    std::vector<const TextItem*> items;
    float min_x = std::numeric_limits<float>::quiet_NaN();
    float max_right = std::numeric_limits<float>::quiet_NaN();
};

PageItemRefs items_of_page(std::span<const TextItem> items, std::uint32_t page) {
    PageItemRefs refs;
    refs.items.reserve(items.size());
    for (const auto& item : items) {
        if (item.page != page) continue;
        refs.items.push_back(&item);
        refs.min_x = std::fmin(refs.min_x, item.x);
        refs.max_right = std::fmax(refs.max_right, right_end(item));
    }
    return refs;
}

float median_font_size(ItemRefs items) {
    std::vector<float> sizes;
    sizes.reserve(items.size());
    for (const TextItem* item : items) {
        if (item->font_size > 0.0f) sizes.push_back(item->font_size);
    }
    if (sizes.empty()) return 0.0f;
    const auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), middle, sizes.end());
    return *middle;
}

using Band = std::vector<const TextItem*>;

// The two parts of a band (its items from the top down) on either side of
// its widest vertical gap, fuller part first, when that gap is wider than
// kInnerCutFactor font sizes; none otherwise.
std::vector<Band> cut_at_widest_gap(const Band& band, float font_size) {
    std::size_t widest = 0;
    float widest_gap = kInnerCutFactor * font_size;
    for (std::size_t k = 1; k < band.size(); ++k) {
        const float gap = band[k - 1]->y - band[k]->y;
        if (gap > widest_gap) widest = k, widest_gap = gap;
    }
    if (widest == 0) return {};
    const auto at = band.begin() + static_cast<std::ptrdiff_t>(widest);
    std::vector<Band> parts{Band(band.begin(), at), Band(at, band.end())};
    if (parts[1].size() > parts[0].size()) std::swap(parts[0], parts[1]);
    return parts;
}

// The bands of the page, fullest first (of equally full bands the higher):
// bands are cut where no item of the page stands over a vertical gap of more
// than kBandGapFactor font sizes (at least kMinBandGap points), whatever its
// x; only the kMaxSearchedBands fullest are kept. After them come the two
// parts of the fullest band (or of the page when it is one band) cut at its
// widest gap: labels of a figure set just below the columns, too close for
// a band of their own, fill the gutter of the band they join.
std::vector<Band> bands_fullest_first(ItemRefs page_items) {
    Band by_y(page_items.begin(), page_items.end());
    std::erase_if(by_y, [](const TextItem* item) { return std::isnan(item->y); });
    sort_stably(by_y.begin(), by_y.end(), [](const TextItem* a, const TextItem* b) { return total_less(b->y, a->y); });
    const float font_size = median_font_size(by_y);
    const float cut = std::fmax(kBandGapFactor * font_size, kMinBandGap);
    std::vector<Band> bands;
    for (std::size_t start = 0; start < by_y.size();) {
        std::size_t end = start + 1;
        while (end < by_y.size() && !(by_y[end - 1]->y - by_y[end]->y > cut)) ++end;
        bands.emplace_back(by_y.begin() + static_cast<std::ptrdiff_t>(start),
                           by_y.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
    }
    if (bands.size() < 2) bands.clear();
    sort_stably(bands.begin(), bands.end(), [](const Band& a, const Band& b) { return a.size() > b.size(); });
    if (bands.size() > kMaxSearchedBands) bands.resize(kMaxSearchedBands);
    for (auto& part : cut_at_widest_gap(bands.empty() ? by_y : bands.front(), font_size)) {
        bands.push_back(std::move(part));
    }
    return bands;
}

}  // namespace

std::vector<ColumnSpan> detect_columns(std::span<const TextItem> items, std::uint32_t page, bool table_page) {
    const PageItemRefs refs = items_of_page(items, page);
    if (refs.items.empty()) return {};
    return columns_of_items(refs.items, refs.min_x, refs.max_right, table_page);
}

BandColumns detect_prose_channel_columns(std::span<const TextItem> items, std::uint32_t page) {
    const PageItemRefs refs = items_of_page(items, page);
    const float range = refs.max_right - refs.min_x;
    if (!(range >= kMinTextWidth) || refs.items.size() < kMinItems) return {};
    const float half_range = std::ceil(range * 0.5f);
    if (!(half_range <= static_cast<float>(quorvane::limits::pdf_column_bins))) return {};
    const auto bins = std::max<std::size_t>(1, static_cast<std::size_t>(half_range));
    return prose_columns_by_channel(refs.items, refs.min_x, refs.max_right, range, bins);
}

std::vector<BandColumns> detect_band_columns(std::span<const TextItem> items, std::uint32_t page, bool table_page) {
    const PageItemRefs refs = items_of_page(items, page);
    std::vector<BandColumns> found;
    for (const Band& band : bands_fullest_first(refs.items)) {
        if (band.size() < kMinItems) continue;
        float min_x = std::numeric_limits<float>::quiet_NaN();
        float max_right = std::numeric_limits<float>::quiet_NaN();
        for (const TextItem* item : band) {
            min_x = std::fmin(min_x, item->x);
            max_right = std::fmax(max_right, right_end(*item));
        }
        auto band_spans = columns_of_items(band, min_x, max_right, table_page);
        if (band_spans.size() < 2) continue;
        // The band's columns reach out to the page's text on either side.
        band_spans.front().left = std::fmin(band_spans.front().left, refs.min_x);
        band_spans.back().right = std::fmax(band_spans.back().right, refs.max_right);
        // The band's items come from the top down.
        found.push_back({std::move(band_spans), band.front()->y, band.back()->y});
    }
    return found;
}

std::vector<ColumnSpan> split_at_gutters(std::span<const GapRun> runs, ItemRefs items, float min_x,
                                         float max_right, bool by_centre) {
    if (runs.empty()) return single_span(min_x, max_right);
    Extent all;
    for (const TextItem* item : items) all.add(item->y);
    const float y_range = all.top - all.bottom;
    std::vector<bool> bullets(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) bullets[i] = is_lone_bullet(items[i]->text);
    std::vector<AcceptedRun> accepted;
    const auto judge = [&](const GapRun& run, const SidePair& sides) {
        if (auto judged = judge_run(run, sides, y_range)) accepted.push_back(*judged);
    };
    // A few runs are judged by a pass over the items each; many by ordering
    // the items once, so that the work stays near-linear in the items.
    if (runs.size() <= kScannedRuns) {
        for (const auto& run : runs) judge(run, scanned_sides(items, bullets, gutter_of(run, min_x), by_centre));
    } else {
        const GutterIndex index = gutter_index(items, bullets, by_centre);
        for (const auto& run : runs) judge(run, sides_at(index, gutter_of(run, min_x), by_centre));
    }
    if (accepted.empty()) return single_span(min_x, max_right);
    keep_best_three(accepted);
    std::vector<ColumnSpan> spans;
    float current = min_x;
    for (const auto& kept : accepted) {
        const float boundary = static_cast<float>(kept.run.start + kept.run.end) * 0.5f * 2.0f + min_x;
        spans.push_back({current, boundary});
        current = boundary;
    }
    spans.push_back({current, max_right});
    return spans;
}

std::vector<ColumnSpan> split_two_columns(ItemRefs items, float min_x, float max_right) {
    const float a = min_x;
    const float b = max_right;
    if (b - a < kMinTextWidth || items.size() < 2) return {};
    std::vector<std::pair<float, float>> intervals;
    intervals.reserve(items.size());
    for (const TextItem* item : items) intervals.emplace_back(item->x, right_end(*item));
    sort_stably(intervals.begin(), intervals.end(),
                [](const auto& l, const auto& r) { return total_less(l.first, r.first); });
    float reach = -std::numeric_limits<float>::infinity();
    float best = 0.0f;
    float split = 0.0f;
    for (std::size_t k = 0; k + 1 < intervals.size(); ++k) {
        reach = std::fmax(reach, intervals[k].second);
        const float gap = intervals[k + 1].first - reach;
        if (gap > best) {
            best = gap;
            split = (intervals[k + 1].first + reach) / 2.0f;
        }
    }
    if (best < kMinSplitGap) return {};
    if (split - a < kMinSplitMarginShare * (b - a) || b - split < kMinSplitMarginShare * (b - a)) return {};
    const Sides sides = split_by_centre(items, split);
    if (sides_too_small(sides)) return {};
    const Extent left = extent_of(sides.left);
    const Extent right = extent_of(sides.right);
    const float extent =
        std::fmax(kMinSplitExtent, std::fmax(left.top, right.top) - std::fmin(left.bottom, right.bottom));
    if (vertical_overlap(left, right) / extent < kMinSplitOverlap) return {};
    return {ColumnSpan{a, split}, ColumnSpan{split, b}};
}

bool is_prose_column(std::span<const ColumnSpan> spans, ItemRefs items) {
    return std::all_of(spans.begin(), spans.end(),
                       [&](const ColumnSpan& span) { return span_reads_as_prose(span, items); });
}

}  // namespace folioscope

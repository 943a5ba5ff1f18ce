#include "tables/colour_band_tables.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "layout/text_measures.hpp"
#include "tables/line_tables.hpp"
#include "tables/text_column_grid.hpp"

namespace folioscope {

namespace {

constexpr float kBandShare = 0.95f;    // of the group's width, for a band
constexpr float kBandHeightShare = 0.25f;  // of the group's height, at most
// A table of bands has at least this many, and they are at least one
// n-th of the group's boxes.
constexpr std::size_t kMinBands = 4;
constexpr std::size_t kMinBandShareDivisor = 4;
constexpr float kEdgeMerge = 2.0f;     // band edges this close are one
// Text this close to the leftmost item, in points, stands at the first column.
constexpr float kFirstColumnReach = 3.0f;
// A drop of more than this share of the median line height starts a new line.
constexpr float kNewLineShare = 0.8f;

// Across the group's whole width and low beside it: a page-sized box (a
// background, a clip) is no band.
bool is_band(const RectBox& box, const BoxBounds& group) {
    return box.width >= kBandShare * (group.right - group.left) && box.height <= kBandHeightShare * (group.top - group.bottom);
}

// The group's items, each with its baseline, from the top down.
std::vector<const TextItem*> items_over(std::span<const TextItem> items, const BoxBounds& group, std::uint32_t page) {
    std::vector<const TextItem*> inside;
    for (const auto& item : items) {
        const float centre = item.x + 0.5f * item.width;
        if (item.page == page && item.y >= group.bottom && item.y <= group.top && centre >= group.left &&
            centre <= group.right) {
            inside.push_back(&item);
        }
    }
    sort_stably(inside.begin(), inside.end(), [](const TextItem* a, const TextItem* b) { return total_less(b->y, a->y); });
    return inside;
}

// Boundaries inside the bands: between two lines of one band when the lower
// line has text at the first column. `rows` are the band edges, top first.
std::vector<float> splits_inside_bands(std::span<const TextItem* const> inside, std::span<const float> rows) {
    std::vector<float> splits;
    if (inside.empty()) return splits;
    float first_column = inside.front()->x;
    std::vector<float> heights;
    for (const auto* item : inside) {
        first_column = std::fmin(first_column, item->x);
        heights.push_back(item->height > 0.0f ? item->height : item->font_size);
    }
    const float line_reach = kNewLineShare * median_value(std::move(heights));
    std::size_t band = 0;
    float line_y = inside.front()->y;
    for (std::size_t k = 1; k < inside.size(); ++k) {
        const TextItem& item = *inside[k];
        while (band + 1 < rows.size() && item.y < rows[band + 1]) {
            ++band;
            line_y = item.y;
        }
        if (!(line_y - item.y > line_reach)) continue;
        // A new line within the same band.
        const float previous = line_y;
        line_y = item.y;
        bool at_first_column = false;
        for (std::size_t m = k; m < inside.size() && !(line_y - inside[m]->y > line_reach); ++m) {
            at_first_column = at_first_column || inside[m]->x <= first_column + kFirstColumnReach;
        }
        if (at_first_column) splits.push_back(0.5f * (previous + item.y));
    }
    return splits;
}

// Bands that part two tables stand at least this many points further apart
// than the median space between neighbouring bands (0 for touching bands,
// a hairline of white for bands drawn a little short).
constexpr float kRunBreak = 1.5f;

// The group's boxes cut into runs of bands from the top down, each with
// the narrower boxes whose middle lies within the run's height; empty when
// the group does not cut into two or more runs of at least kMinBands bands.
std::vector<std::vector<RectBox>> band_runs(std::span<const RectBox> boxes) {
    const BoxBounds group = bounds_of(boxes);
    std::vector<RectBox> bands;
    for (const auto& box : boxes) {
        if (is_band(box, group)) bands.push_back(box);
    }
    if (bands.size() < 2 * kMinBands) return {};
    sort_stably(bands.begin(), bands.end(), [](const RectBox& a, const RectBox& b) { return total_less(top_edge(b), top_edge(a)); });
    std::vector<float> gaps;
    for (std::size_t k = 1; k < bands.size(); ++k) gaps.push_back(bands[k - 1].y - top_edge(bands[k]));
    const float usual_gap = std::fmax(0.0f, median_value(gaps));
    std::vector<std::vector<RectBox>> runs(1);
    runs.back().push_back(bands.front());
    for (std::size_t k = 1; k < bands.size(); ++k) {
        if (gaps[k - 1] > usual_gap + kRunBreak) runs.emplace_back();
        runs.back().push_back(bands[k]);
    }
    if (runs.size() < 2) return {};
    for (const auto& run : runs) {
        if (run.size() < kMinBands) return {};
    }
    for (const auto& box : boxes) {
        if (is_band(box, group)) continue;
        const float middle = box.y + 0.5f * box.height;
        for (auto& run : runs) {
            if (middle <= top_edge(run.front()) && middle >= run.back().y) {
                run.push_back(box);
                break;
            }
        }
    }
    return runs;
}

}  // namespace

std::vector<DetectedTable> colour_band_tables(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                              std::uint32_t page) {
    std::vector<DetectedTable> tables;
    const auto runs = band_runs(boxes);
    for (const auto& run : runs) {
        auto table = colour_band_table(items, run, page);
        if (!table) {
            tables.clear();
            break;
        }
        tables.push_back(std::move(*table));
    }
    if (!tables.empty()) return tables;
    if (auto table = colour_band_table(items, boxes, page)) tables.push_back(std::move(*table));
    return tables;
}

std::optional<DetectedTable> colour_band_table(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                               std::uint32_t page) {
    if (boxes.size() < kMinBands) return std::nullopt;
    const BoxBounds group = bounds_of(boxes);
    const auto bands = static_cast<std::size_t>(
        std::count_if(boxes.begin(), boxes.end(), [&](const RectBox& box) { return is_band(box, group); }));
    if (bands < kMinBands || kMinBandShareDivisor * bands < boxes.size()) return std::nullopt;
    std::vector<float> ys;
    for (const auto& box : boxes) {
        ys.push_back(box.y);
        ys.push_back(top_edge(box));
    }
    std::vector<float> rows = dedup_coords(ys, kEdgeMerge);
    sort_total_descending(rows);
    const std::vector<const TextItem*> inside = items_over(items, group, page);
    const std::vector<float> splits = splits_inside_bands(inside, rows);
    rows.insert(rows.end(), splits.begin(), splits.end());
    sort_total_descending(rows);
    return text_column_grid(items, boxes, rows, page, TextGridProfile::Band);
}

}  // namespace folioscope

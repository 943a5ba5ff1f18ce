#include "tables/detect_rect_tables.hpp"

#include <algorithm>
#include <cmath>

#include "layout/text_measures.hpp"
#include "tables/colour_band_tables.hpp"
#include "tables/line_tables.hpp"
#include "tables/cluster_touching_rects.hpp"
#include "tables/rect_grid_tables.hpp"
#include "tables/text_column_grid.hpp"

namespace folioscope {

namespace {

// Rectangles narrower or lower than this, in points, are rules, not boxes.
constexpr float kMinBoxSide = 5.0f;
// Pages with this many boxes or more skip the containment test.
constexpr std::size_t kContainmentLimit = 2000;
// A box holds another with this much slack in points, is under this
// multiple of its height and over this multiple of its area.
constexpr float kContainSlack = 2.0f;
constexpr float kMaxContainerHeightFactor = 4.0f;
constexpr float kMinContainerAreaFactor = 1.2f;
// Pages of at most this many boxes go straight to the area search.
constexpr std::size_t kFewBoxes = 5;
// Boxes wider than this multiple of the median width are backgrounds.
constexpr float kMaxBoxWidthFactor = 10.0f;
// A frame starts within this many points of the origin and is taller than
// this multiple of the median height.
constexpr float kFrameOrigin = 5.0f;
constexpr float kFrameHeightFactor = 20.0f;
// Touching groups hold at least this many boxes.
constexpr std::size_t kMinGroupBoxes = 6;
// Box edges this close, in points, are one row edge.
constexpr float kRowEdgeTolerance = 6.0f;
// A table from boxes has at least this many row edges.
constexpr std::size_t kMinRowEdges = 4;
// Tables of fewer columns than this are narrow.
constexpr std::size_t kNarrowTableColumns = 4;
// Narrow tables are pooled into one when there are at least this many groups
// holding at least this many boxes.
constexpr std::size_t kMinPooledGroups = 3;
constexpr std::size_t kMinPooledBoxes = 50;
// Items this many points outside a band of boxes still count as in it.
constexpr float kBandMargin = 5.0f;
// A band needs at least this many items to find text lines in it.
constexpr std::size_t kMinBandItems = 4;
// A baseline further than this share of the median height from the line's
// mean starts a new line.
constexpr float kNewLineShare = 0.8f;
// Line bounds this close, in points, are one row edge.
constexpr float kLineBoundTolerance = 3.0f;
// A leftover group with more row edges than this is read by its edges.
constexpr std::size_t kMinEdgeRows = 3;
// Leftover boxes taller than this multiple of the median height are left out.
constexpr float kMaxLeftoverHeightFactor = 10.0f;
// A page of at least this many boxes in no group may be banded rows, kept
// when they make at least this many rows.
constexpr std::size_t kMinBandedBoxes = 15;
constexpr std::size_t kMinBandedRows = 10;

using BoxList = std::vector<RectBox>;

// The page's rectangles as boxes at least 5 units on each side. A rectangle
// with a coordinate that is not a finite number has no place on the page.
BoxList page_boxes(std::span<const PageRect> rects, std::uint32_t page) {
    BoxList boxes;
    for (const auto& rect : rects) {
        if (rect.page != page) continue;
        auto box = normalise_rect(rect);
        if (!is_finite_box(box) || box.width < kMinBoxSide || box.height < kMinBoxSide) continue;
        boxes.push_back(box);
    }
    return boxes;
}

// j holds i with 2 units of slack, is under 4 times its height and has over
// 1.2 times its area: i is a cell inside a row stripe.
bool is_inside_larger(const RectBox& i, const RectBox& j) {
    return j.x <= i.x + kContainSlack && j.y <= i.y + kContainSlack && right_edge(j) >= right_edge(i) - kContainSlack &&
           top_edge(j) >= top_edge(i) - kContainSlack && j.height < kMaxContainerHeightFactor * i.height &&
           j.width * j.height > kMinContainerAreaFactor * i.width * i.height;
}

float area_of(const RectBox& box) { return box.width * box.height; }

// A box that holds box i by is_inside_larger has a larger area than i's
// 1.2 times, so only the boxes above that area are tested: with the boxes
// ordered by area, largest first, they are the ones before the first box at
// or below it. On a grid of equal cells that is a handful of stripes and
// frames instead of every box.
}  // namespace

BoxList drop_boxes_inside_larger(std::span<const RectBox> boxes) {
    std::vector<std::size_t> by_area(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) by_area[i] = i;
    sort_stably(by_area.begin(), by_area.end(),
                [&](std::size_t a, std::size_t b) { return area_of(boxes[a]) > area_of(boxes[b]); });
    BoxList kept;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const float larger_than = kMinContainerAreaFactor * boxes[i].width * boxes[i].height;
        const auto end = std::partition_point(by_area.begin(), by_area.end(),
                                              [&](std::size_t j) { return area_of(boxes[j]) > larger_than; });
        const bool inside = std::any_of(by_area.begin(), end, [&](std::size_t j) {
            return j != i && is_inside_larger(boxes[i], boxes[j]);
        });
        if (!inside) kept.push_back(boxes[i]);
    }
    return kept;
}

namespace {

BoxList clean_boxes(BoxList boxes) {
    if (boxes.size() <= kFewBoxes) return boxes;
    float m = median_width(boxes);
    std::erase_if(boxes, [&](const RectBox& box) { return box.width > kMaxBoxWidthFactor * m; });
    if (boxes.size() < kContainmentLimit) boxes = drop_boxes_inside_larger(boxes);
    return boxes;
}

std::vector<bool> frame_flags(const BoxList& boxes) {
    float mh = median_height(boxes);
    std::vector<bool> flags;
    flags.reserve(boxes.size());
    for (const auto& box : boxes) flags.push_back(box.x < kFrameOrigin && box.y < kFrameOrigin && box.height > kFrameHeightFactor * mh);
    return flags;
}

// Groups of touching boxes among the boxes that are no frame, as lists of
// boxes in box-list order.
std::vector<BoxList> touching_groups(const BoxList& boxes, const std::vector<bool>& frames,
                                     PageRectClusters& clusters) {
    BoxList unflagged;
    std::vector<std::size_t> origin;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (frames[i]) continue;
        unflagged.push_back(boxes[i]);
        origin.push_back(i);
    }
    std::vector<BoxList> groups;
    for (const auto& group : clusters.groups(unflagged, kMinGroupBoxes)) {
        BoxList members;
        members.reserve(group.size());
        for (auto k : group) members.push_back(boxes[origin[k]]);
        groups.push_back(std::move(members));
    }
    return groups;
}

std::vector<float> edge_rows(std::span<const RectBox> boxes, float tolerance) {
    std::vector<float> ys;
    ys.reserve(boxes.size() * 2);
    for (const auto& box : boxes) {
        ys.push_back(box.y);
        ys.push_back(top_edge(box));
    }
    return dedup_coords(ys, tolerance);
}

void sort_descending(std::vector<float>& values) {
    sort_total_descending(values);
}

bool narrow_tables_only(const std::vector<DetectedTable>& tables) {
    return std::all_of(tables.begin(), tables.end(), [](const DetectedTable& t) { return t.columns.size() < kNarrowTableColumns; });
}

std::optional<DetectedTable> pooled_table(std::span<const TextItem> items, const std::vector<BoxList>& groups,
                                          std::uint32_t page) {
    BoxList pooled;
    for (const auto& group : groups) pooled.insert(pooled.end(), group.begin(), group.end());
    auto rows = edge_rows(pooled, kRowEdgeTolerance);
    if (rows.size() < kMinRowEdges) return std::nullopt;
    sort_descending(rows);
    return text_column_grid(items, pooled, rows, page, TextGridProfile::Pooled);
}

// Row boundaries of a single band of boxes from the lines of text inside it:
// each line's mean y plus and minus half the median item height.
std::vector<float> text_line_rows(std::span<const TextItem> items, const BoxList& boxes,
                                  const std::vector<float>& ys, std::uint32_t page) {
    auto b = bounds_of(boxes);
    float low = ys.front() - kBandMargin;
    float high = ys.back() + kBandMargin;
    std::vector<const TextItem*> inside;
    for (const auto& item : items) {
        if (item.page == page && item.y >= low && item.y <= high && item.x >= b.left - kBandMargin &&
            item.x <= b.right + kBandMargin) {
            inside.push_back(&item);
        }
    }
    if (inside.size() < kMinBandItems) return {};
    std::vector<float> heights;
    std::vector<float> baselines;
    for (const auto* item : inside) {
        heights.push_back(item->height);
        baselines.push_back(item->y);
    }
    float hm = median_value(std::move(heights));
    sort_total_descending(baselines);
    std::vector<float> bounds;
    float sum = baselines[0];
    std::size_t count = 1;
    auto close_line = [&] {
        float mean = sum / static_cast<float>(count);
        bounds.push_back(mean + 0.5f * hm);
        bounds.push_back(mean - 0.5f * hm);
    };
    for (std::size_t i = 1; i < baselines.size(); ++i) {
        float mean = sum / static_cast<float>(count);
        if (std::fabs(baselines[i] - mean) > kNewLineShare * hm) {
            close_line();
            sum = baselines[i];
            count = 1;
        } else {
            sum += baselines[i];
            ++count;
        }
    }
    close_line();
    auto rows = dedup_coords(bounds, kLineBoundTolerance);
    if (rows.size() < kMinRowEdges) return {};
    sort_descending(rows);
    return rows;
}

std::optional<DetectedTable> leftover_table(std::span<const TextItem> items, const BoxList& boxes,
                                            std::uint32_t page) {
    auto ys = edge_rows(boxes, kRowEdgeTolerance);
    std::vector<float> rows;
    if (ys.size() > kMinEdgeRows) {
        rows = ys;
        sort_descending(rows);
    } else if (!ys.empty()) {
        rows = text_line_rows(items, boxes, ys, page);
    }
    if (rows.empty()) return std::nullopt;
    float mh = median_height(boxes);
    BoxList extent;
    for (const auto& box : boxes) {
        if (box.height < kMaxLeftoverHeightFactor * mh) extent.push_back(box);
    }
    if (extent.empty()) return std::nullopt;
    return text_column_grid(items, extent, rows, page, TextGridProfile::Leftover);
}

struct GroupPass {
    std::vector<DetectedTable> tables;
    std::vector<BoxList> leftover;
};

GroupPass tables_per_group(std::span<const TextItem> items, const std::vector<BoxList>& groups, std::uint32_t page) {
    GroupPass pass;
    for (const auto& group : groups) {
        auto band_tables = colour_band_tables(items, group, page);
        if (!band_tables.empty()) {
            for (auto& table : band_tables) pass.tables.push_back(std::move(table));
            continue;
        }
        auto table = edge_grid_table_with_frame_retry(items, group, page);
        if (!table) table = banded_rows_table(items, group, page);
        if (table) {
            pass.tables.push_back(std::move(*table));
        } else {
            pass.leftover.push_back(group);
        }
    }
    return pass;
}

std::size_t box_count(const std::vector<BoxList>& groups) {
    std::size_t count = 0;
    for (const auto& group : groups) count += group.size();
    return count;
}

}  // namespace

RectTablesResult detect_rect_tables(std::span<const TextItem> items, std::span<const PageRect> rects,
                                    std::uint32_t page) {
    PageRectClusters clusters;
    return detect_rect_tables(items, rects, page, clusters);
}

RectTablesResult detect_rect_tables(std::span<const TextItem> items, std::span<const PageRect> rects,
                                    std::uint32_t page, PageRectClusters& clusters) {
    auto boxes = clean_boxes(page_boxes(rects, page));
    if (boxes.size() <= kFewBoxes) return {{}, find_rect_areas(items, boxes, {}, clusters)};
    auto frames = frame_flags(boxes);
    auto groups = touching_groups(boxes, frames, clusters);
    auto pass = tables_per_group(items, groups, page);
    if (narrow_tables_only(pass.tables) && groups.size() >= kMinPooledGroups && box_count(groups) >= kMinPooledBoxes) {
        if (auto pooled = pooled_table(items, groups, page)) pass.tables = {std::move(*pooled)};
    }
    if (pass.tables.empty()) {
        for (const auto& group : pass.leftover) {
            if (group.size() < kMinGroupBoxes) continue;
            if (auto table = leftover_table(items, group, page)) pass.tables.push_back(std::move(*table));
        }
    }
    if (pass.tables.empty() && groups.empty() && boxes.size() >= kMinBandedBoxes) {
        auto table = banded_rows_table(items, boxes, page);
        if (table && table->rows.size() >= kMinBandedRows) pass.tables.push_back(std::move(*table));
    }
    if (!pass.tables.empty()) return {std::move(pass.tables), {}};
    return {{}, find_rect_areas(items, boxes, pass.leftover, clusters)};
}

}  // namespace folioscope

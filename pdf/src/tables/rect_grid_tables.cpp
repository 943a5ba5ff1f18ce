#include "tables/rect_grid_tables.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "grid_measures.hpp"
#include "layout/text_measures.hpp"
#include "tables/line_tables.hpp"
#include "tables/table_limits.hpp"
#include "tables/text_column_grid.hpp"
#include "tables/cell_lines.hpp"

namespace folioscope {

namespace {

// Box edges this close, in points, are one grid edge.
constexpr float kEdgeTolerance = 6.0f;
// A grid of more column edges is no page table.
constexpr std::size_t kMaxColumnEdges = 26;
// Boxes spanning several rows are joined only in grids of fewer column edges.
constexpr std::size_t kSpanningEdgeLimit = 12;
// A grid has at least this many column and row edges.
constexpr std::size_t kMinColumnEdges = 3;
constexpr std::size_t kMinRowEdges = 4;
// Rows with content needed on a first try (a second try needs half the rows).
constexpr std::size_t kMinContentRows = 2;
// The share of filled cells needed on a first and on a second try.
constexpr float kMinFilledShare = 0.25f;
constexpr float kMinFilledShareRetry = 0.4f;
// On a second try, a cell longer than this many bytes is running text.
constexpr std::size_t kMaxCellLengthRetry = 200;
// A frame box starts within this many points of the origin and covers these
// shares of the group's width and height.
constexpr float kFrameOrigin = 5.0f;
constexpr float kFrameWidthShare = 0.95f;
constexpr float kFrameHeightShare = 0.9f;
// Boxes cover at least this share of the grid's cells.
constexpr float kMinCoveredShare = 0.3f;
// A retry without frames needs more than this many row edges.
constexpr std::size_t kMinRetryRowEdges = 11;
// Banded rows: at least this many boxes, a median width over this many
// points, more than this share of them within this share of the median
// width, and at least this many row edges.
constexpr std::size_t kMinBandBoxes = 3;
constexpr float kMinBandWidth = 200.0f;
constexpr float kSimilarWidthShare = 0.1f;
constexpr float kMinSimilarShare = 0.75f;
constexpr std::size_t kMinBandRowEdges = 4;

using Outcome = EdgeGridOutcome;

Outcome rejected() { return {Outcome::Kind::Rejected, std::nullopt}; }

bool is_excluded(const std::vector<bool>& excluded, std::size_t i) { return i < excluded.size() && excluded[i]; }

bool all_finite(std::span<const float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

void sort_descending(std::vector<float>& values) {
    sort_total_descending(values);
}

// Does the box span column band k (x edges xs[k], xs[k+1])?
bool spans_column(const RectBox& box, std::span<const float> xs, std::size_t k) {
    return box.x <= xs[k] + kEdgeTolerance && right_edge(box) >= xs[k + 1] - kEdgeTolerance;
}

// Cells (row band, column band) that some box covers: it spans the column
// band and reaches into the row band. The rows a box reaches form one run, so
// each box marks a rectangle of cells, counted with a difference array.
std::size_t count_covered_cells(std::span<const RectBox> boxes, std::span<const float> xs,
                                std::span<const float> ys) {
    const std::size_t columns = xs.size() - 1;
    const std::size_t rows = ys.size() - 1;
    std::vector<long> diff((rows + 1) * (columns + 1), 0);
    auto at = [&](std::size_t j, std::size_t k) -> long& { return diff[j * (columns + 1) + k]; };
    for (const auto& box : boxes) {
        // Rows j with y <= ys[j] + 6 are a prefix, rows with top >= ys[j+1] - 6 a suffix.
        auto below = std::partition_point(ys.begin(), ys.end() - 1,
                                          [&](float edge) { return box.y <= edge + kEdgeTolerance; });
        auto above = std::partition_point(ys.begin() + 1, ys.end(),
                                          [&](float edge) { return !(top_edge(box) >= edge - kEdgeTolerance); });
        std::size_t j_end = static_cast<std::size_t>(below - ys.begin());
        std::size_t j_begin = static_cast<std::size_t>(above - (ys.begin() + 1));
        if (j_begin >= j_end) continue;
        for (std::size_t k = 0; k < columns; ++k) {
            if (!spans_column(box, xs, k)) continue;
            ++at(j_begin, k);
            --at(j_begin, k + 1);
            --at(j_end, k);
            ++at(j_end, k + 1);
        }
    }
    std::size_t covered = 0;
    for (std::size_t j = 0; j < rows; ++j) {
        for (std::size_t k = 0; k < columns; ++k) {
            long value = at(j, k);
            if (j > 0) value += at(j - 1, k);
            if (k > 0) value += at(j, k - 1);
            if (j > 0 && k > 0) value -= at(j - 1, k - 1);
            at(j, k) = value;
            if (value > 0) ++covered;
        }
    }
    return covered;
}

float band_overlap(const RectBox& box, std::span<const float> ys, std::size_t j) {
    float overlap = std::min(top_edge(box), ys[j]) - std::max(box.y, ys[j + 1]);
    return overlap < 0.0f ? 0.0f : overlap;
}

// First and last row band that the box overlaps by more than 6 units, when
// they differ. Only bands with ys[j] > y and ys[j+1] < top can overlap, and
// those form one run; the qualifying bands lie inside it.
std::optional<std::pair<std::size_t, std::size_t>> spanned_rows(const RectBox& box, std::span<const float> ys) {
    auto reach = std::partition_point(ys.begin(), ys.end() - 1, [&](float edge) { return edge > box.y; });
    auto start = std::partition_point(ys.begin() + 1, ys.end(), [&](float edge) { return !(edge < top_edge(box)); });
    std::size_t end = static_cast<std::size_t>(reach - ys.begin());
    std::size_t begin = static_cast<std::size_t>(start - (ys.begin() + 1));
    std::optional<std::size_t> first;
    for (std::size_t j = begin; j < end && !first; ++j) {
        if (band_overlap(box, ys, j) > kEdgeTolerance) first = j;
    }
    if (!first) return std::nullopt;
    std::size_t last = *first;
    for (std::size_t j = end; j-- > *first + 1;) {
        if (band_overlap(box, ys, j) > kEdgeTolerance) {
            last = j;
            break;
        }
    }
    if (last == *first) return std::nullopt;
    return std::pair{*first, last};
}

// A box that spans one column and several rows is one cell: the texts of the
// rows it covers move, joined, into its top row.
void join_spanning_boxes(CellGrid& cells, std::span<const RectBox> boxes, const std::vector<bool>& excluded,
                         std::span<const float> xs, std::span<const float> ys) {
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            if (is_excluded(excluded, b) || !spans_column(boxes[b], xs, k)) continue;
            auto range = spanned_rows(boxes[b], ys);
            if (!range) continue;
            std::string joined;
            for (std::size_t j = range->first; j <= range->second; ++j) {
                auto text = trim(cells[j][k]);
                if (!text.empty()) append_cell_line(joined, text);
            }
            cells[range->first][k] = std::move(joined);
            for (std::size_t j = range->first + 1; j <= range->second; ++j) cells[j][k].clear();
        }
    }
}

struct Edges {
    std::vector<float> xs;
    std::vector<float> ys;
};

std::optional<Edges> grid_edges(std::span<const RectBox> boxes, const std::vector<bool>& excluded) {
    std::vector<float> xs;
    std::vector<float> ys;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!is_excluded(excluded, i)) {
            xs.push_back(boxes[i].x);
            xs.push_back(right_edge(boxes[i]));
        }
        ys.push_back(boxes[i].y);
        ys.push_back(top_edge(boxes[i]));
    }
    Edges edges{dedup_coords(xs, kEdgeTolerance), dedup_coords(ys, kEdgeTolerance)};
    if (edges.xs.size() < kMinColumnEdges || edges.ys.size() < kMinRowEdges) return std::nullopt;
    sort_descending(edges.ys);
    if (edges.xs.size() > kMaxColumnEdges) return std::nullopt;
    // A grid past these bounds (or with an edge at infinity) is no page table.
    std::size_t row_bands = edges.ys.size() - 1;
    if (row_bands > table_limits::grid_row_bands || !all_finite(edges.xs) || !all_finite(edges.ys)) {
        return std::nullopt;
    }
    return edges;
}

Outcome judge_grid(CellGrid cells, std::vector<std::size_t> item_indices, const Edges& edges, bool second_try) {
    const std::size_t row_bands = edges.ys.size() - 1;
    const std::size_t column_bands = edges.xs.size() - 1;
    if (item_indices.empty()) return rejected();
    std::size_t required = second_try ? row_bands / 2 : kMinContentRows;
    if (count_content_rows(cells) < required) return {Outcome::Kind::RetryWithoutFrame, std::nullopt};
    float share = filled_share(cells, row_bands, column_bands);
    if (share < (second_try ? kMinFilledShareRetry : kMinFilledShare)) return rejected();
    if (second_try && longest_cell(cells) > kMaxCellLengthRetry) return rejected();
    auto content = content_columns(cells, column_bands);
    auto span = content_column_span(content);
    if (!span || span->first >= span->last) return rejected();
    for (std::size_t k = span->first; k <= span->last; ++k) {
        if (!content[k]) return rejected();
    }
    auto column_centres = midpoints(edges.xs);
    if (span->first > 0 || span->last + 1 < column_bands) {
        keep_columns(cells, *span);
        column_centres = std::vector<float>(column_centres.begin() + static_cast<std::ptrdiff_t>(span->first),
                                            column_centres.begin() + static_cast<std::ptrdiff_t>(span->last + 1));
    }
    return {Outcome::Kind::Built, new_detected_table(std::move(column_centres), midpoints(edges.ys), std::move(cells),
                                                     std::move(item_indices))};
}

bool is_frame_box(const RectBox& box, const BoxBounds& group) {
    return box.x < kFrameOrigin && box.y < kFrameOrigin && box.width >= kFrameWidthShare * (group.right - group.left) &&
           box.height >= kFrameHeightShare * (group.top - group.bottom);
}

}  // namespace

EdgeGridOutcome edge_grid_table(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                std::uint32_t page, const std::vector<bool>& excluded, bool second_try) {
    auto edges = grid_edges(boxes, excluded);
    if (!edges) return rejected();
    const std::size_t cell_count = (edges->ys.size() - 1) * (edges->xs.size() - 1);
    if (static_cast<float>(count_covered_cells(boxes, edges->xs, edges->ys)) / static_cast<float>(cell_count) <
        kMinCoveredShare) {
        return rejected();
    }
    auto grid = build_cell_grid(items, edges->xs, edges->ys, page);
    if (edges->xs.size() < kSpanningEdgeLimit && !boxes.empty()) {
        join_spanning_boxes(grid.cells, boxes, excluded, edges->xs, edges->ys);
    }
    return judge_grid(std::move(grid.cells), std::move(grid.item_indices), *edges, second_try);
}

std::optional<DetectedTable> edge_grid_table_with_frame_retry(std::span<const TextItem> items,
                                                              std::span<const RectBox> boxes, std::uint32_t page) {
    auto first = edge_grid_table(items, boxes, page, {}, false);
    if (first.kind == EdgeGridOutcome::Kind::Built) return std::move(first.table);
    if (first.kind == EdgeGridOutcome::Kind::Rejected) return std::nullopt;
    auto group = bounds_of(boxes);
    std::vector<bool> frames(boxes.size(), false);
    bool any_frame = false;
    std::vector<float> ys;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        frames[i] = is_frame_box(boxes[i], group);
        any_frame = any_frame || frames[i];
        ys.push_back(boxes[i].y);
        ys.push_back(top_edge(boxes[i]));
    }
    if (!any_frame || dedup_coords(ys, kEdgeTolerance).size() <= kMinRetryRowEdges) return std::nullopt;
    auto second = edge_grid_table(items, boxes, page, frames, true);
    if (second.kind == EdgeGridOutcome::Kind::Built) return std::move(second.table);
    return std::nullopt;
}

std::optional<DetectedTable> banded_rows_table(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                               std::uint32_t page) {
    if (boxes.size() < kMinBandBoxes) return std::nullopt;
    float m = median_width(boxes);
    if (!(m > kMinBandWidth)) return std::nullopt;
    auto similar = std::count_if(boxes.begin(), boxes.end(),
                                 [&](const RectBox& box) { return std::fabs(box.width - m) <= kSimilarWidthShare * m; });
    if (!(static_cast<float>(similar) / static_cast<float>(boxes.size()) > kMinSimilarShare)) return std::nullopt;
    std::vector<float> ys;
    for (const auto& box : boxes) {
        ys.push_back(box.y);
        ys.push_back(top_edge(box));
    }
    auto rows = dedup_coords(ys, kEdgeTolerance);
    if (rows.size() < kMinBandRowEdges) return std::nullopt;
    sort_descending(rows);
    return text_column_grid(items, boxes, rows, page, TextGridProfile::Band);
}

}  // namespace folioscope

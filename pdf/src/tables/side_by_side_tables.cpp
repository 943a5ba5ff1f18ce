#include "tables/side_by_side_tables.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/text_measures.hpp"

namespace folioscope {

namespace {

// Lines of one column closer than this, in points, are one line.
constexpr float kSameLine = 1.0f;
// A line of one column is level with a line of the next within this many
// points.
constexpr float kLevelTolerance = 2.0f;
// Columns of one table have most of their lines level with each other:
// below this share, on both sides, they belong to different tables.
constexpr float kMinLevelShare = 0.5f;
// Each side of a cut holds at least this many columns and lines: a table
// of its own.
constexpr std::size_t kMinSideColumns = 2;
constexpr std::size_t kMinSideLines = 3;

struct ColumnExtent {
    std::vector<float> lines;  // distinct baselines, descending
    float left = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
};

std::vector<ColumnExtent> column_extents(std::span<const AlignmentCandidate> candidates,
                                         std::span<const ColumnPiece> pieces, std::size_t column_count) {
    std::vector<ColumnExtent> columns(column_count);
    for (const ColumnPiece& piece : pieces) {
        if (piece.column >= column_count || piece.candidate >= candidates.size()) continue;
        const TextItem& item = *candidates[piece.candidate].item;
        ColumnExtent& column = columns[piece.column];
        column.lines.push_back(item.y);
        column.left = std::fmin(column.left, item.x);
        column.right = std::fmax(column.right, item.x + item.width);
    }
    for (ColumnExtent& column : columns) {
        sort_total_descending(column.lines);
        std::vector<float> distinct;
        for (const float y : column.lines) {
            if (distinct.empty() || !(std::fabs(distinct.back() - y) < kSameLine)) distinct.push_back(y);
        }
        column.lines = std::move(distinct);
    }
    return columns;
}

// The share of `lines` with a line of `other` level with it.
float level_share(const std::vector<float>& lines, const std::vector<float>& other) {
    if (lines.empty()) return 0.0f;
    std::size_t level = 0;
    for (const float y : lines) {
        const bool found = std::any_of(other.begin(), other.end(),
                                       [&](float o) { return std::fabs(o - y) < kLevelTolerance; });
        if (found) ++level;
    }
    return static_cast<float>(level) / static_cast<float>(lines.size());
}

bool crossed_by_candidate(std::span<const AlignmentCandidate> candidates, float x) {
    return std::any_of(candidates.begin(), candidates.end(), [&](const AlignmentCandidate& c) {
        return c.item->x < x && x < c.item->x + c.item->width;
    });
}

bool enough_lines(std::span<const ColumnExtent> columns) {
    return std::all_of(columns.begin(), columns.end(),
                       [](const ColumnExtent& c) { return c.lines.size() >= kMinSideLines; });
}

}  // namespace

std::vector<float> side_by_side_cuts(std::span<const AlignmentCandidate> candidates,
                                     std::span<const ColumnPiece> pieces, std::size_t column_count) {
    std::vector<float> cuts;
    if (column_count < 2 * kMinSideColumns) return cuts;
    const std::vector<ColumnExtent> columns = column_extents(candidates, pieces, column_count);
    std::size_t side_start = 0;  // first column of the table left of the next cut
    for (std::size_t k = 0; k + 1 < column_count; ++k) {
        if (k + 1 - side_start < kMinSideColumns || column_count - (k + 1) < kMinSideColumns) continue;
        float left_edge = -std::numeric_limits<float>::infinity();
        for (std::size_t c = side_start; c <= k; ++c) left_edge = std::fmax(left_edge, columns[c].right);
        float right_edge = std::numeric_limits<float>::infinity();
        for (std::size_t c = k + 1; c < column_count; ++c) right_edge = std::fmin(right_edge, columns[c].left);
        if (!(left_edge < right_edge)) continue;
        const float cut = (left_edge + right_edge) * 0.5f;
        if (crossed_by_candidate(candidates, cut)) continue;
        const std::span<const ColumnExtent> left(columns.data() + side_start, k + 1 - side_start);
        const std::span<const ColumnExtent> right(columns.data() + k + 1, column_count - k - 1);
        if (!enough_lines(left) || !enough_lines(right)) continue;
        if (level_share(columns[k].lines, columns[k + 1].lines) >= kMinLevelShare ||
            level_share(columns[k + 1].lines, columns[k].lines) >= kMinLevelShare) {
            continue;
        }
        cuts.push_back(cut);
        side_start = k + 1;
    }
    return cuts;
}

}  // namespace folioscope

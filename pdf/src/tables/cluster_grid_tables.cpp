/*
 * Turns clusters of rectangles in a region into tables, in passes that fall back on one another.
 * Each visited cluster is first tried as a grid: the left edges of its boxes give columns, the
 * heights of its text give rows, and items opening with numbers are spread over the columns before
 * the cells are filled. If no item is consumed by then, the horizontal bands around the same
 * clusters go to the page heuristic. The remainder heuristic runs last on each path. The passes
 * share `consumed`, a set of region-local item indices that both steers the fallback and is handed
 * to the remainder pass.
 */
#include "tables/cluster_grid_tables.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "tables/cascade_limits.hpp"
#include "layout/text_measures.hpp"
#include "tables/page_heuristic_tables.hpp"
#include "tables/table_cascade.hpp"
#include "tables/table_limits.hpp"
#include "tables/table_validators.hpp"

namespace folioscope {

namespace {

// Items this many points outside a cluster still belong to it.
constexpr float kClusterMargin = 15.0f;
// Box left edges within this many points are one column position.
constexpr float kSameEdgeTolerance = 2.0f;
// An item belongs to a column whose position lies up to this many points
// right of it.
constexpr float kColumnSlack = 4.0f;
// Piece heights within this many points are one row.
constexpr float kRowTolerance = 5.0f;
// A row of at least this many filled cells is wide.
constexpr std::ptrdiff_t kWideRowCells = 5;
// A gap over this multiple of the median gap hides missing columns, filled
// in when it spans at least this many steps.
constexpr float kMissingColumnGapFactor = 1.5f;
constexpr float kMinFilledSteps = 2.0f;
// Numeric words snap to a column position up to this many points right of them.
constexpr float kSnapSlack = 2.0f;
// A cluster grid has at least this many column positions.
constexpr std::size_t kMinGridPositions = 5;
// Pieces further right than this many spacings past the last column are left out.
constexpr float kRightReachSpacings = 1.5f;

// Looks at height alone, so text far to the left or right of the cluster counts as long as it is
// level with it.
bool within_band(const TextItem& item, const RectArea& cluster) {
    return cluster.bottom - kClusterMargin <= item.y && item.y <= cluster.top + kClusterMargin;
}

// Only the item's starting x is tested; its text may run on past the right margin.
bool within_box(const TextItem& item, const RectArea& cluster) {
    return within_band(item, cluster) && cluster.left - kClusterMargin <= item.x && item.x <= cluster.right + kClusterMargin;
}

// The largest position at or left of `limit`, if any.
std::optional<std::size_t> last_position_at_or_before(std::span<const float> positions, float limit) {
    auto end = std::partition_point(positions.begin(), positions.end(), [&](float p) { return p <= limit; });
    if (end == positions.begin()) return std::nullopt;
    return static_cast<std::size_t>(end - positions.begin()) - 1;
}

// Each edge is measured against the last kept one, not its neighbour, so a chain of close edges
// cannot merge without end: 10, 11.5 and 13 give 10 and 13. The ascending result is what the
// partition searches over positions rely on.
std::vector<float> distinct_left_edges(const RectArea& cluster) {
    std::vector<float> xs;
    xs.reserve(cluster.rects.size());
    for (const auto& box : cluster.rects) xs.push_back(box.x);
    std::sort(xs.begin(), xs.end(), total_less);
    std::vector<float> positions;
    for (float x : xs) {
        if (positions.empty() || x - positions.back() > kSameEdgeTolerance) positions.push_back(x);
    }
    return positions;
}

// The largest column whose position less 4 lies at or left of x.
std::optional<std::size_t> column_of(std::span<const float> positions, float x) {
    // With positions 100 and 150, x 147 falls in the second column, since 146 is at or left of it,
    // while x 95 has no column.
    auto end = std::partition_point(positions.begin(), positions.end(), [&](float p) { return p - kColumnSlack <= x; });
    if (end == positions.begin()) return std::nullopt;
    return static_cast<std::size_t>(end - positions.begin()) - 1;
}

// Row heights of the pieces, top first, each more than 5 from the last kept.
std::vector<float> piece_rows(std::span<const WordPiece> pieces) {
    // Non-finite heights are dropped here, and their pieces later find no row. The order from top
    // to bottom must hold for the search in `row_of`. Heights 700, 697 and 694 give the rows 700
    // and 694.
    std::vector<float> ys;
    ys.reserve(pieces.size());
    for (const auto& piece : pieces) {
        if (std::isfinite(piece.item.y)) ys.push_back(piece.item.y);
    }
    std::sort(ys.begin(), ys.end(), [](float a, float b) { return total_less(b, a); });
    std::vector<float> rows;
    for (float y : ys) {
        if (rows.empty() || std::fabs(rows.back() - y) > kRowTolerance) rows.push_back(y);
    }
    return rows;
}

// The first row (top first) within 5 of y.
std::optional<std::size_t> row_of(std::span<const float> rows, float y) {
    // Where two rows are within reach the upper one wins: y 697 goes to row 700 even when 694 is
    // also a row. The negated test below also refuses a NaN height.
    auto it = std::partition_point(rows.begin(), rows.end(), [&](float row) { return row - y > kRowTolerance; });
    if (it == rows.end() || !(std::fabs(*it - y) <= kRowTolerance)) return std::nullopt;
    return static_cast<std::size_t>(it - rows.begin());
}

// Everything from the first "~~~" on is dropped, so "12 ~~~ x" becomes "12" and a cell that opens
// with the tildes becomes empty.
void cut_at_tildes(std::string& cell) {
    const auto at = cell.find("~~~");
    if (at == std::string::npos) return;
    cell.resize(at);
    cell = std::string(trim(cell));
}

bool has_wide_row(const CellGrid& cells) {
    return std::any_of(cells.begin(), cells.end(), [](const std::vector<std::string>& row) {
        return std::count_if(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); }) >= kWideRowCells;
    });
}

PageHeuristicContext heuristic_context(const LayoutRegion& region, const PageCascadeInput& input,
                                       CascadeRecords& records) {
    return {input.body_size, region.item_map, input.entries, records.table_item_indices, records.tables_by_page,
            input.page};
}

}  // namespace

// Fills gaps that look like several columns wide with evenly spaced positions, keeping the given
// ones. For 0, 10, 20, 50, 60 the median gap is 10, so the gap of 30 counts as three steps and 30
// and 40 are added.
std::vector<float> regular_grid_positions(std::span<const float> positions) {
    if (positions.size() < 2) return {positions.begin(), positions.end()};
    std::vector<float> gaps;
    gaps.reserve(positions.size() - 1);
    for (std::size_t i = 1; i < positions.size(); ++i) gaps.push_back(positions[i] - positions[i - 1]);
    std::sort(gaps.begin(), gaps.end(), total_less);
    // For an even number of gaps this takes the upper of the two middle ones.
    const float median = gaps[gaps.size() / 2];

    std::vector<float> result{positions.front()};
    for (std::size_t i = 1; i < positions.size(); ++i) {
        const float gap = positions[i] - positions[i - 1];
        if (gap > kMissingColumnGapFactor * median) {
            const float steps = std::round(gap / median);
            // A zero median makes `steps` infinite, and the order of the tests keeps such a value,
            // or a huge one, from reaching the integer cast. A gap that fails is left unfilled,
            // but its end position is still kept.
            const bool bounded = std::isfinite(steps) &&
                                 steps < static_cast<float>(cascade_limits::grid_positions) &&
                                 result.size() + static_cast<std::size_t>(steps) <= cascade_limits::grid_positions;
            if (bounded && steps >= kMinFilledSteps) {
                const auto k = static_cast<std::size_t>(steps);
                const float step = gap / static_cast<float>(k);
                // Stops one step short, because the gap's end is added below with its exact value
                // rather than a computed one.
                for (std::size_t j = 1; j < k; ++j) result.push_back(positions[i - 1] + static_cast<float>(j) * step);
            }
        }
        result.push_back(positions[i]);
    }
    return result;
}

// Gives each leading all-digit word a piece of its own and keeps the remaining words together in
// one last piece. An item with fewer than two words, or whose first word is not a number, comes
// back unchanged, so the result is never empty.
std::vector<TextItem> split_numeric_words(const TextItem& item, std::span<const float> positions) {
    const std::vector<std::string_view> words = quorvane::unicode_words(item.text);
    if (words.size() < 2) return {item};
    std::size_t numbers = 0;
    while (numbers < words.size() && quorvane::is_ascii_digits(words[numbers])) ++numbers;
    if (numbers == 0) return {item};

    const float w = item.width / static_cast<float>(words.size());
    // An item starting left of all positions begins at column 0; one at x 99 already takes a
    // position at 100.
    const std::size_t first = last_position_at_or_before(positions, item.x + kSnapSlack).value_or(0);
    auto piece = [&](std::string text, float x) {
        TextItem copy = item;
        copy.text = std::move(text);
        copy.x = x;
        copy.width = w;
        return copy;
    };
    std::vector<TextItem> pieces;
    pieces.reserve(numbers + 1);
    for (std::size_t j = 0; j < numbers; ++j) {
        // Numbers take successive columns by their order, not by their measured place: with
        // `first` at 2, the words "7 8 9" go to positions 2, 3 and 4.
        const std::size_t k = first + j;
        float x = 0.0f;
        if (k < positions.size()) {
            x = positions[k];
        } else {
            // Once the columns run out, the middle of the word's equal share of the width is
            // snapped back to a position, or used as it is when no position lies at or before it.
            const float estimate = static_cast<float>(j) * w + item.x + w * 0.5f;
            auto snapped = last_position_at_or_before(positions, estimate + kSnapSlack);
            x = snapped ? positions[*snapped] : estimate;
        }
        pieces.push_back(piece(std::string(words[j]), x));
    }
    if (numbers < words.size()) {
        std::string rest;
        for (std::size_t j = numbers; j < words.size(); ++j) {
            if (!rest.empty()) rest += ' ';
            rest += words[j];
        }
        // Shares the x of the last number, so "56 kg" is put together again in one cell. `pieces`
        // holds at least one number here.
        pieces.push_back(piece(std::move(rest), pieces.back().x));
    }
    return pieces;
}

// Builds one grid and files it. Each early return leaves `records` and `consumed` untouched, so
// the cluster's items stay open to later passes.
void grid_table_from_cluster(const RectArea& cluster, const LayoutRegion& region, const PageCascadeInput& input,
                             CascadeRecords& records, ConsumedItems& consumed) {
    if (cluster.rects.empty()) return;
    std::vector<std::size_t> cluster_items;  // region-local indices
    for (std::size_t i = 0; i < region.items.size(); ++i) {
        if (within_box(region.items[i], cluster)) cluster_items.push_back(i);
    }
    if (cluster_items.empty()) return;
    std::vector<float> positions = distinct_left_edges(cluster);
    // Counted before gaps are filled, so five distinct drawn edges are needed. It also keeps the
    // divisor of `spacing` above zero.
    if (positions.size() < kMinGridPositions) return;
    positions = regular_grid_positions(positions);

    std::vector<WordPiece> pieces;
    // `source` is a place in `cluster_items`, which in turn holds places in `region.items`; both
    // steps are undone when the table's indices are built.
    for (std::size_t c = 0; c < cluster_items.size(); ++c) {
        for (auto& piece : split_numeric_words(region.items[cluster_items[c]], positions)) {
            pieces.push_back({std::move(piece), c});
        }
    }
    if (pieces.empty()) return;
    const std::vector<float> rows = piece_rows(pieces);
    // The size is checked before the cells are allocated.
    if (rows.empty() || rows.size() * positions.size() > table_limits::grid_cells) return;

    CellGrid cells(rows.size(), std::vector<std::string>(positions.size()));
    const float spacing = (positions.back() - positions.front()) / static_cast<float>(positions.size() - 1);
    // Nine columns from 100 to 500 have a spacing of 50, so pieces starting beyond 575 are
    // skipped; without this the last column would take in all text to its right.
    const float limit = positions.back() + kRightReachSpacings * spacing;
    std::vector<std::size_t> placed;
    for (const auto& piece : pieces) {
        if (piece.item.x > limit) continue;
        auto row = row_of(rows, piece.item.y);
        auto column = column_of(positions, piece.item.x);
        if (!row || !column) continue;
        std::string& cell = cells[*row][*column];
        if (!cell.empty()) cell += ' ';
        // Pieces are not sorted, so the text of a cell follows the order of the region's items.
        cell += trim(piece.item.text);
        placed.push_back(piece.source);
    }
    // Runs on the joined text and before the wide-row test, so cells emptied by the cut do not
    // count as filled.
    for (auto& row : cells) {
        for (auto& cell : row) cut_at_tildes(cell);
    }
    if (!has_wide_row(cells)) return;

    // An item split into several pieces was recorded once for each, and the table must list it
    // once.
    std::sort(placed.begin(), placed.end());
    placed.erase(std::unique(placed.begin(), placed.end()), placed.end());
    std::vector<std::size_t> region_indices;
    region_indices.reserve(placed.size());
    for (auto c : placed) region_indices.push_back(cluster_items[c]);
    // Has to be worked out before `cells` is moved into the table.
    const bool toc = is_toc_like(cells);
    const DetectedTable table{std::move(positions), rows, std::move(cells), std::move(region_indices), toc};
    // A table that is not filed consumes nothing, which keeps the band passes possible.
    if (!file_region_table(table, region, std::nullopt, nullptr, input, records)) return;
    // Takes all items of the cluster, including those that found no cell.
    consumed.insert(cluster_items.begin(), cluster_items.end());
}

// Offers all items level with the cluster to the page heuristic. `items` and `indices` run in
// parallel, so the entry at one place in `indices` is the region-local number of the item at the
// same place. The whole band is consumed whether or not a table was found.
void band_heuristic_pass(const RectArea& cluster, const LayoutRegion& region, const PageCascadeInput& input,
                         CascadeRecords& records, ConsumedItems& consumed) {
    std::vector<TextItem> items;
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < region.items.size(); ++i) {
        if (!within_band(region.items[i], cluster)) continue;
        items.push_back(region.items[i]);
        indices.push_back(i);
    }
    PageHeuristicContext context = heuristic_context(region, input, records);
    detect_page_heuristic_tables(context, items, indices);
    consumed.insert(indices.begin(), indices.end());
}

void run_tableless_region_passes(const LayoutRegion& region, std::span<const RectArea> clusters,
                                 const PageCascadeInput& input, CascadeRecords& records, ConsumedItems& consumed) {
    if (clusters.empty()) {
        run_remainder_heuristic(region, consumed, input, records);
        return;
    }
    // Each pass over a cluster scans the whole region: past the budget the
    // remaining clusters are passed over.
    const std::size_t per_cluster = std::max<std::size_t>(region.items.size(), 1);
    // A region of 5,000 items may visit 400 clusters; one larger than the whole budget still
    // visits one.
    const std::size_t cluster_budget = std::max<std::size_t>(cascade_limits::cluster_pass_items / per_cluster, 1);
    const std::span<const RectArea> visited = clusters.first(std::min(clusters.size(), cluster_budget));

    for (const auto& cluster : visited) grid_table_from_cluster(cluster, region, input, records, consumed);
    // One filed grid is enough to skip the band passes for all clusters, including those whose own
    // grid failed.
    if (!consumed.empty()) {
        run_remainder_heuristic(region, consumed, input, records);
        return;
    }
    for (const auto& cluster : visited) band_heuristic_pass(cluster, region, input, records, consumed);
    run_remainder_heuristic(region, consumed, input, records);
}

}  // namespace folioscope

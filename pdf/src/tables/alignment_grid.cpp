#include "tables/alignment_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout/text_measures.hpp"
#include "tables/side_by_side_tables.hpp"
#include "tables/table_limits.hpp"
#include "tables/row_numbers.hpp"
#include "tables/table_validators.hpp"
#include "text/char_classes.hpp"
#include "text/figures.hpp"

namespace folioscope {

namespace {

// An alignment grid has at most this many columns and rows.
constexpr std::size_t kMaxColumns = 25;
constexpr std::size_t kMaxRows = 200;
// An item lies in a row within this many points of its height.
constexpr float kRowReach = 15.0f;
// Left edges cluster within the mean spacing, clamped to these points.
constexpr float kMinSpacing = 25.0f;
constexpr float kMaxSpacing = 50.0f;
// Gaps of at most this many points are the same edge.
constexpr float kMinEdgeGap = 0.1f;
// The spacing is taken from the gaps only with at least this many of them;
// the largest jump between sorted gaps is sought this far from either end.
constexpr std::size_t kMinSpacingGaps = 3;
constexpr std::size_t kJumpSearchMargin = 3;
// Many items (at least the count) with a small jump point (under the mid
// gap in points) past the least jump cluster by their last member...
constexpr float kMaxDenseMidGap = 15.0f;
constexpr float kMinDenseJump = 2.0f;
constexpr std::size_t kMinDenseItems = 501;
// ...and a jump over this many points narrows the spacing to the mid gap;
// the spacing never falls under the floor.
constexpr float kMinWideJump = 10.0f;
constexpr float kMinClusterSpacing = 8.0f;
// Neighbouring clusters merge when over this share of the larger is numbers
// and the smaller holds at most this many pieces and half the larger's.
constexpr float kMinMergeNumericShare = 0.5f;
constexpr std::size_t kMaxMergedPieces = 5;
// Numeric merging needs at least this many clusters, at most this multiple
// of the spacing apart.
constexpr std::size_t kMinMergeClusters = 3;
constexpr float kMergeReachFactor = 1.5f;
// A column is supported by at least the floor of items or one n-th of the
// mean cluster size; a strict grid rejects a column with over this share.
constexpr std::size_t kMinColumnSupport = 2;
constexpr std::size_t kColumnSupportDivisor = 4;
constexpr float kMaxStrictColumnShare = 0.6f;
// A grid has at least this many columns.
constexpr std::size_t kMinColumns = 2;
// A new row starts this share of the median font size below the row's mean
// (at least the floor in points).
constexpr float kRowBreakShare = 0.8f;
constexpr float kMinRowBreak = 4.0f;
// Items lie within this many points of a column (strict, loose), and this
// share of them (strict, loose) must.
constexpr float kStrictCoverWindow = 30.0f;
constexpr float kLooseCoverWindow = 40.0f;
constexpr float kMinStrictCoverShare = 0.7f;
constexpr float kMinLooseCoverShare = 0.5f;
// The column tolerance is half the narrowest column gap, clamped to these points.
constexpr float kMinColumnTolerance = 25.0f;
constexpr float kMaxColumnTolerance = 50.0f;
constexpr float kColumnToleranceShare = 0.5f;
// Right edges within this many points are one flush-right edge; a column is
// set flush right when at least this many of its lone pieces end there.
constexpr float kFlushRightTolerance = 1.0f;
constexpr std::size_t kMinFlushRightPieces = 3;
// A data row holds at least this many numbers or this share of filled cells.
constexpr std::size_t kMinNumericCells = 2;
constexpr float kDataFillShare = 0.4f;
// A leading row with labels is skipped below this fill share or when no
// more than this multiple of its labels is filled; a row of at least this
// many cells repeating a text is skipped when data follows within this many rows.
constexpr float kMinLeadingFill = 0.3f;
constexpr std::size_t kLabelCellFactor = 2;
constexpr std::size_t kMinFilledCells = 2;
constexpr std::size_t kDataLookahead = 3;
// A row with at least this many filled cells counts towards the one n-th of
// the rows (strict, loose) that must have them.
constexpr std::ptrdiff_t kMinRowCells = 2;
constexpr std::size_t kStrictRowsDivisor = 2;
constexpr std::size_t kLooseRowsDivisor = 3;
// The grid holds at least this many filled cells a row on average.
constexpr float kMinCellsPerRow = 1.5f;
// Only grids of at most this many columns may be contents listings.
constexpr std::size_t kMaxContentsColumns = 5;
// At least one n-th of the rows have a filled first cell.
constexpr std::size_t kFirstColumnRowsDivisor = 4;

bool within(float a, float b, float d) { return std::fabs(a - b) < d; }

// The x of every candidate, sorted by the total order, with a prefix count of
// the numeric ones, so that "how many (numeric) candidates lie within d of m"
// is two binary searches.
class XIndex {
public:
    explicit XIndex(std::span<const AlignmentCandidate> candidates) {
        std::vector<std::pair<float, bool>> entries;
        entries.reserve(candidates.size());
        for (const auto& c : candidates) entries.emplace_back(c.item->x, is_figure(trim(c.item->text), kPercentSigns));
        sort_stably(entries.begin(), entries.end(),
                    [](const auto& a, const auto& b) { return total_less(a.first, b.first); });
        numeric_before_.push_back(0);
        for (const auto& [x, numeric] : entries) {
            xs_.push_back(x);
            numeric_before_.push_back(numeric_before_.back() + (numeric ? 1 : 0));
        }
        begin_ = 0;
        end_ = xs_.size();
        while (begin_ < end_ && std::isnan(xs_[begin_])) ++begin_;
        while (end_ > begin_ && std::isnan(xs_[end_ - 1])) --end_;
    }

    const std::vector<float>& sorted() const { return xs_; }

    struct Near {
        std::size_t count;
        std::size_t numeric;
    };

    // Candidates with |x - m| < d; NaN never counts.
    Near near(float m, float d) const {
        auto first = xs_.begin() + static_cast<std::ptrdiff_t>(begin_);
        auto last = xs_.begin() + static_cast<std::ptrdiff_t>(end_);
        auto low = std::partition_point(first, last, [&](float x) { return x - m <= -d; });
        auto high = std::partition_point(low, last, [&](float x) { return x - m < d; });
        auto lo = static_cast<std::size_t>(low - xs_.begin());
        auto hi = static_cast<std::size_t>(high - xs_.begin());
        return {hi - lo, numeric_before_[hi] - numeric_before_[lo]};
    }

private:
    std::vector<float> xs_;
    std::vector<std::size_t> numeric_before_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

enum class ClusterMode { Mean, LastMember };

struct Spacing {
    float s;
    ClusterMode mode;
};

// The distance beyond which a new x cluster starts: the mean spacing of the
// pieces, narrowed to the biggest jump between gap sizes when there is one.
Spacing spacing_threshold(const std::vector<float>& xs) {
    const std::size_t n = xs.size();
    float s = (xs.back() - xs.front()) / static_cast<float>(n - 1);
    s = std::fmin(kMaxSpacing, std::fmax(kMinSpacing, s));
    std::vector<float> gaps;
    for (std::size_t i = 1; i < n; ++i) {
        float gap = xs[i] - xs[i - 1];
        if (gap > kMinEdgeGap) gaps.push_back(gap);
    }
    const std::size_t m = gaps.size();
    if (m < kMinSpacingGaps) return {s, ClusterMode::Mean};
    sort_total(gaps);
    std::size_t lo = std::min<std::size_t>(m / 2, kJumpSearchMargin);
    std::size_t best = m / 2;
    float max_jump = 0.0f;
    for (std::size_t i = lo - 1; i + lo <= m - 1; ++i) {
        float jump = gaps[i + 1] - gaps[i];
        if (jump > max_jump) {
            max_jump = jump;
            best = i;
        }
    }
    float mid = (gaps[best] + gaps[std::min(best + 1, m - 1)]) * 0.5f;
    if (mid < kMaxDenseMidGap && max_jump > kMinDenseJump && n >= kMinDenseItems) {
        return {std::fmax(kMinClusterSpacing, mid), ClusterMode::LastMember};
    }
    if (max_jump > kMinWideJump && s > mid) s = std::fmax(mid, kMinClusterSpacing);
    return {s, ClusterMode::Mean};
}

// A run of the sorted x values; its mean is the in-order float sum / count.
struct XCluster {
    std::size_t begin;
    std::size_t end;
    float sum;
    float mean() const { return sum / static_cast<float>(end - begin); }
};

std::vector<XCluster> cluster_xs(const std::vector<float>& xs, Spacing spacing) {
    std::vector<XCluster> clusters{{0, 1, xs[0]}};
    for (std::size_t i = 1; i < xs.size(); ++i) {
        auto& current = clusters.back();
        float reference = spacing.mode == ClusterMode::Mean ? current.mean() : xs[current.end - 1];
        if (xs[i] - reference > spacing.s) {
            clusters.push_back({i, i + 1, xs[i]});
        } else {
            current.sum += xs[i];
            current.end = i + 1;
        }
    }
    return clusters;
}

bool should_merge(const XIndex& index, float ma, float mb, float s) {
    auto a = index.near(ma, s);
    auto b = index.near(mb, s);
    float share = 0.0f;
    if (a.count >= b.count) {
        share = a.count == 0 ? 0.0f : static_cast<float>(a.numeric) / static_cast<float>(a.count);
    } else {
        share = static_cast<float>(b.numeric) / static_cast<float>(b.count);
    }
    std::size_t fewer = std::min(a.count, b.count);
    std::size_t more = std::max(a.count, b.count);
    return share > kMinMergeNumericShare && fewer <= kMaxMergedPieces && fewer <= more / 2;
}

// Joins neighbouring clusters whose pieces are mostly numbers when one of
// them holds few pieces: right-aligned figures spread over two x clusters.
// False when the work budget ran out.
bool merge_numeric_neighbours(std::vector<XCluster>& clusters, const XIndex& index, float s) {
    if (clusters.size() < kMinMergeClusters) return true;
    const float tol = kMergeReachFactor * s;
    const auto& xs = index.sorted();
    std::uint64_t work = 0;
    bool merged = true;
    while (merged && clusters.size() >= 2) {
        merged = false;
        std::size_t a = 0;
        while (a + 1 < clusters.size()) {
            if (++work > table_limits::alignment_work) return false;
            float ma = clusters[a].mean();
            float mb = clusters[a + 1].mean();
            if (std::fabs(mb - ma) > tol || !should_merge(index, ma, mb, s)) {
                ++a;
                continue;
            }
            auto& target = clusters[a];
            for (std::size_t i = clusters[a + 1].begin; i < clusters[a + 1].end; ++i) target.sum += xs[i];
            target.end = clusters[a + 1].end;
            clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(a + 1));
            merged = true;
        }
    }
    return true;
}

std::optional<std::vector<float>> kept_columns(const std::vector<XCluster>& clusters, const XIndex& index,
                                               std::size_t n, float s, bool strict) {
    std::size_t need = std::max<std::size_t>(kMinColumnSupport, (n / clusters.size()) / kColumnSupportDivisor);
    std::vector<float> kept;
    for (const auto& cluster : clusters) {
        float column = cluster.mean();
        std::size_t support = index.near(column, s).count;
        if (support < need) continue;
        if (strict && static_cast<float>(support) / static_cast<float>(n) > kMaxStrictColumnShare) return std::nullopt;
        kept.push_back(column);
    }
    if (kept.size() < kMinColumns || kept.size() > kMaxColumns) return std::nullopt;
    return kept;
}

// Row positions, top first: y values walked downwards, a new row starting
// once the value lies rt or more below the current row's mean.
std::vector<float> row_positions(std::span<const AlignmentCandidate> candidates) {
    std::vector<float> sizes;
    std::vector<float> ys;
    for (const auto& c : candidates) {
        sizes.push_back(c.item->font_size);
        ys.push_back(c.item->y);
    }
    sort_total(sizes);
    float rt = std::fmax(kRowBreakShare * sizes[sizes.size() / 2], kMinRowBreak);
    sort_total_descending(ys);
    std::vector<float> rows;
    float sum = ys[0];
    std::size_t count = 1;
    for (std::size_t i = 1; i < ys.size(); ++i) {
        float mean = sum / static_cast<float>(count);
        if (mean - ys[i] >= rt) {
            rows.push_back(mean);
            sum = ys[i];
            count = 1;
        } else {
            sum += ys[i];
            ++count;
        }
    }
    rows.push_back(sum / static_cast<float>(count));
    return rows;
}

bool covers_enough(std::span<const AlignmentCandidate> candidates, const std::vector<float>& columns, bool strict) {
    const float window = strict ? kStrictCoverWindow : kLooseCoverWindow;
    std::size_t count = 0;
    for (const auto& c : candidates) {
        if (std::any_of(columns.begin(), columns.end(), [&](float col) { return within(c.item->x, col, window); })) {
            ++count;
        }
    }
    float share = static_cast<float>(count) / static_cast<float>(candidates.size());
    return share >= (strict ? kMinStrictCoverShare : kMinLooseCoverShare);
}

// Nearest column (ties: the leftmost) and whether x lies close enough to it.
std::optional<std::size_t> column_of(float x, const std::vector<float>& columns, float tolerance) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < columns.size(); ++k) {
        if (std::fabs(x - columns[k]) < std::fabs(x - columns[best])) best = k;
    }
    if (!within(x, columns[best], tolerance)) return std::nullopt;
    return best;
}

// Nearest row (ties: the upper row) within 15; rows are strictly descending.
std::optional<std::size_t> row_of(float y, const std::vector<float>& rows) {
    auto it = std::partition_point(rows.begin(), rows.end(), [&](float r) { return r > y; });
    std::size_t pos = static_cast<std::size_t>(it - rows.begin());
    std::optional<std::size_t> best;
    for (std::size_t r = pos == 0 ? 0 : pos - 1; r <= pos && r < rows.size(); ++r) {
        if (!best || std::fabs(y - rows[r]) < std::fabs(y - rows[*best])) best = r;
    }
    if (!best || !within(y, rows[*best], kRowReach)) return std::nullopt;
    return best;
}

float column_tolerance(const std::vector<float>& columns) {
    float g = columns[1] - columns[0];
    for (std::size_t k = 2; k < columns.size(); ++k) g = std::fmin(g, columns[k] - columns[k - 1]);
    return std::fmin(kMaxColumnTolerance, std::fmax(kMinColumnTolerance, kColumnToleranceShare * g));
}

// The candidates placed in cells, grouped by row then column, each cell's
// pieces in input order.
struct Placement {
    std::size_t candidate;
    std::size_t row;
    std::size_t column;
};

float right_edge(const TextItem& item) { return item.x + item.width; }

// The edge where most of the pieces that fill a cell of the column alone
// end, when at least kMinFlushRightPieces of them end there: the column is
// set flush right.
std::optional<float> flush_right_edge(std::vector<float> edges) {
    std::sort(edges.begin(), edges.end(), [](float a, float b) { return total_less(a, b); });
    std::optional<float> best;
    std::size_t best_count = 0;
    std::size_t end = 0;
    for (std::size_t k = 0; k < edges.size(); ++k) {
        while (end < edges.size() && edges[end] - edges[k] <= kFlushRightTolerance) ++end;
        if (end - k > best_count) {
            best_count = end - k;
            best = edges[k];
        }
    }
    if (best_count < kMinFlushRightPieces) return std::nullopt;
    return best;
}

// Right-aligned figures of unequal widths start at scattered x, so the
// nearest column by left edge can put a wide figure (an interval in
// brackets) in the cell of the figure before it. A cell of two pieces or
// more gives its last piece to the next column when that cell of the row is
// empty, the next column is set flush right and the piece ends on its edge.
void move_flush_right_pieces(std::span<const AlignmentCandidate> candidates, std::vector<Placement>& placed,
                             std::size_t columns) {
    std::map<std::pair<std::size_t, std::size_t>, std::vector<std::size_t>> cells;  // (row, column) -> placements
    for (std::size_t p = 0; p < placed.size(); ++p) cells[{placed[p].row, placed[p].column}].push_back(p);
    std::vector<std::vector<float>> lone_edges(columns);
    for (const auto& [cell, members] : cells) {
        if (members.size() == 1) lone_edges[cell.second].push_back(right_edge(*candidates[placed[members[0]].candidate].item));
    }
    std::vector<std::optional<float>> edges(columns);
    for (std::size_t k = 1; k < columns; ++k) edges[k] = flush_right_edge(std::move(lone_edges[k]));
    for (const auto& [cell, members] : cells) {
        const auto [row, column] = cell;
        if (members.size() < 2 || column + 1 >= columns || !edges[column + 1] || cells.contains({row, column + 1})) continue;
        const auto x_of = [&](std::size_t p) { return candidates[placed[p].candidate].item->x; };
        const std::size_t last = *std::max_element(members.begin(), members.end(),
                                                   [&](std::size_t a, std::size_t b) { return total_less(x_of(a), x_of(b)); });
        const TextItem& piece = *candidates[placed[last].candidate].item;
        if (!within(right_edge(piece), *edges[column + 1], kFlushRightTolerance)) continue;
        const bool after_the_rest = std::all_of(members.begin(), members.end(), [&](std::size_t p) {
            return p == last || right_edge(*candidates[placed[p].candidate].item) <= piece.x;
        });
        if (after_the_rest) placed[last].column = column + 1;
    }
}

class PlacedGrid {
public:
    PlacedGrid(std::vector<Placement> placed, std::size_t rows, std::size_t columns)
        : placed_(std::move(placed)), columns_(columns) {
        by_cell_ = placed_;
        sort_stably(by_cell_.begin(), by_cell_.end(), [](const Placement& a, const Placement& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        row_start_.assign(rows + 1, 0);
        for (const auto& p : by_cell_) ++row_start_[p.row + 1];
        for (std::size_t r = 0; r < rows; ++r) row_start_[r + 1] += row_start_[r];
    }

    const std::vector<Placement>& placed() const { return placed_; }
    // The placements cell by cell: rows from the top, columns left to right.
    const std::vector<Placement>& by_cell() const { return by_cell_; }
    std::size_t columns() const { return columns_; }

    // Fills `items` with the pieces of cell (row, column), in input order.
    void cell_items(std::span<const AlignmentCandidate> candidates, std::size_t row, std::size_t column,
                    std::vector<const TextItem*>& items) const {
        items.clear();
        for (auto i = row_start_[row]; i < row_start_[row + 1]; ++i) {
            if (by_cell_[i].column == column) items.push_back(candidates[by_cell_[i].candidate].item);
        }
    }

private:
    std::vector<Placement> placed_;
    std::vector<Placement> by_cell_;
    std::vector<std::size_t> row_start_;
    std::size_t columns_;
};

// A column is one of row numbers when at least this many of its cells hold
// a row number alone.
constexpr std::size_t kMinLoneRowNumbers = 2;

std::optional<unsigned> row_number(std::string_view text) { return row_number_of(trim(text)); }

bool is_row_number(std::string_view text) { return row_number(text).has_value(); }

// A long name set centred beside its row's number starts near the number
// column and joins its cell ("1 Industrial Bank Branch"). Where the column
// holds row numbers alone in other rows, rising from row to row, a cell
// that starts with its row number gives the pieces after it to the next
// column, when that cell of the row is empty: a row starts with its own
// number. The placements so changed, or nothing when no cell is.
std::optional<std::vector<Placement>> placements_off_row_numbers(std::span<const AlignmentCandidate> candidates,
                                                                 const PlacedGrid& grid) {
    const std::vector<Placement>& cells = grid.by_cell();
    const auto item_at = [&](std::size_t i) -> const TextItem& { return *candidates[cells[i].candidate].item; };
    // Calls `visit(begin, end, first)` for each cell: its run [begin, end)
    // of `cells` and its leftmost piece.
    const auto each_cell = [&](auto&& visit) {
        for (std::size_t begin = 0; begin < cells.size();) {
            std::size_t end = begin + 1;
            std::size_t first = begin;
            for (; end < cells.size() && cells[end].row == cells[begin].row && cells[end].column == cells[begin].column;
                 ++end) {
                if (total_less(item_at(end).x, item_at(first).x)) first = end;
            }
            visit(begin, end, first);
            begin = end;
        }
    };
    bool numbered_cell = false;
    each_cell([&](std::size_t begin, std::size_t end, std::size_t first) {
        numbered_cell = numbered_cell || (end - begin >= 2 && is_row_number(item_at(first).text));
    });
    if (!numbered_cell) return std::nullopt;
    std::vector<std::size_t> lone_numbers(grid.columns(), 0);
    std::vector<std::optional<unsigned>> last_number(grid.columns());
    std::vector<bool> rising(grid.columns(), true);
    each_cell([&](std::size_t begin, std::size_t end, std::size_t first) {
        const auto number = row_number(item_at(first).text);
        if (!number) return;
        const std::size_t column = cells[first].column;
        if (end - begin == 1) ++lone_numbers[column];
        if (last_number[column] && *number <= *last_number[column]) rising[column] = false;
        last_number[column] = number;
    });
    std::vector<std::optional<std::size_t>> new_column(candidates.size());
    bool any_moved = false;
    each_cell([&](std::size_t begin, std::size_t end, std::size_t first) {
        const std::size_t row = cells[first].row;
        const std::size_t column = cells[first].column;
        const bool next_cell_filled = end < cells.size() && cells[end].row == row && cells[end].column == column + 1;
        if (end - begin < 2 || column + 1 >= grid.columns() || lone_numbers[column] < kMinLoneRowNumbers ||
            !rising[column] || next_cell_filled || !is_row_number(item_at(first).text)) {
            return;
        }
        const float number_end = right_edge(item_at(first));
        for (std::size_t i = begin; i < end; ++i) {
            if (i == first || item_at(i).x < number_end) continue;
            new_column[cells[i].candidate] = column + 1;
            any_moved = true;
        }
    });
    if (!any_moved) return std::nullopt;
    std::vector<Placement> placed = grid.placed();
    for (Placement& p : placed) {
        if (new_column[p.candidate]) p.column = *new_column[p.candidate];
    }
    return placed;
}

bool is_label_cell(std::string_view text) {
    return text.size() >= 2 && (text.back() == ':' || text.find(": ") != std::string_view::npos);
}

// What the leading-row scan knows of one row from its provisional texts.
struct RowMeasures {
    std::size_t filled = 0;
    float fill = 0.0f;
    std::size_t labels = 0;
    std::size_t numeric = 0;
    bool repeats_text = false;
    bool is_data() const { return numeric >= kMinNumericCells || fill >= kDataFillShare; }
};

RowMeasures measure_row(std::span<const AlignmentCandidate> candidates, const PlacedGrid& grid, std::size_t row) {
    RowMeasures m;
    std::vector<std::string> texts;
    std::vector<const TextItem*> items;
    for (std::size_t k = 0; k < grid.columns(); ++k) {
        grid.cell_items(candidates, row, k, items);
        std::string text = join_cell_items(items);
        if (const auto trimmed = trim(text); trimmed.size() != text.size()) text = std::string(trimmed);
        if (text.empty()) continue;
        ++m.filled;
        if (is_label_cell(text)) ++m.labels;
        if (is_numeric_cell(text)) ++m.numeric;
        if (std::find(texts.begin(), texts.end(), text) != texts.end()) m.repeats_text = true;
        texts.push_back(std::move(text));
    }
    m.fill = static_cast<float>(m.filled) / static_cast<float>(grid.columns());
    return m;
}

// The first row the table keeps: rows at the top that read as titles or
// labels are skipped; 0 when every row would be skipped.
std::size_t first_table_row(std::span<const AlignmentCandidate> candidates, const PlacedGrid& grid,
                            std::size_t rows) {
    std::vector<std::optional<RowMeasures>> cache(std::min(rows, kMaxRows + 8));
    auto measures = [&](std::size_t r) -> RowMeasures {
        if (r >= cache.size()) return measure_row(candidates, grid, r);
        if (!cache[r]) cache[r] = measure_row(candidates, grid, r);
        return *cache[r];
    };
    for (std::size_t r = 0; r < rows; ++r) {
        auto m = measures(r);
        if (m.filled == 0) continue;
        if (m.labels > 0 && (m.fill < kMinLeadingFill || m.filled <= kLabelCellFactor * m.labels)) continue;
        if (m.filled >= kMinFilledCells && m.numeric >= kMinNumericCells) return r;
        if (m.filled >= kMinFilledCells && m.repeats_text) {
            bool data_follows = false;
            for (std::size_t next = r + 1; next < rows && next <= r + kDataLookahead && !data_follows; ++next) {
                data_follows = measures(next).is_data();
            }
            if (data_follows) continue;
        }
        if (m.fill >= kDataFillShare) return r;
        if (m.fill < kMinLeadingFill) continue;
        if (r + 1 >= rows) continue;
        auto next = measures(r + 1);
        if (next.labels > 0) continue;
        if (next.fill >= kDataFillShare || next.numeric >= kMinNumericCells) return r;
    }
    return 0;
}

std::string cell_text(std::vector<const TextItem*>& items) {
    // A cell reads right to left by the one test of every stage: its pieces
    // are then put in that order.
    const bool reversed = reads_right_to_left(items, [](const TextItem* item) -> std::string_view { return item->text; });
    sort_stably(items.begin(), items.end(), [&](const TextItem* a, const TextItem* b) {
        return reversed ? total_less(b->x, a->x) : total_less(a->x, b->x);
    });
    return join_cell_items(items);
}

// Every check is a test of the cells alone, so they are made cheapest first;
// the contents-listing test, the dearest, only when a check it exempts from
// has failed.
bool passes_validators(const CellGrid& cells, std::size_t columns, bool strict) {
    const std::size_t rows = cells.size();
    std::size_t first_filled = 0;
    std::size_t two_filled = 0;
    for (const auto& row : cells) {
        if (!row.empty() && !row[0].empty()) ++first_filled;
        auto raw = std::count_if(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); });
        if (raw >= kMinRowCells) ++two_filled;
    }
    if (two_filled < std::max<std::size_t>(1, strict ? rows / kStrictRowsDivisor : rows / kLooseRowsDivisor)) return false;
    if (static_cast<float>(count_filled_cells(cells)) / static_cast<float>(rows) < kMinCellsPerRow) return false;
    if (looks_like_key_value_form(cells)) return false;
    if (!column_count_consistency(cells)) return false;
    std::optional<bool> toc;
    const auto is_toc = [&] {
        if (!toc) toc = columns <= kMaxContentsColumns && is_toc_like(cells);
        return *toc;
    };
    if (first_filled < rows / kFirstColumnRowsDivisor && !is_toc()) return false;
    if (char_class_ratios_test(cells) && !is_toc()) return false;
    if (!looks_like_data_grid(cells, strict)) return false;
    return !dot_leader_ratio(cells).first;
}

// The pieces placed in the rows the table keeps (from `first` on): exactly
// the pieces whose text the cells hold, so that the caller withholds each
// of them once and none of them reappears as running text.
std::vector<std::size_t> kept_indices(std::span<const AlignmentCandidate> candidates, const PlacedGrid& grid,
                                      std::size_t first) {
    std::vector<std::size_t> indices;
    for (const auto& p : grid.placed()) {
        if (p.row < first) continue;
        indices.push_back(candidates[p.candidate].index);
    }
    return indices;
}

}  // namespace

namespace {

// The candidates placed in the grid's rows and columns. `end_row` is the
// row the table ends before: a line at its foot that does not fit the
// columns (a note under the table, set in the table's font) stays outside
// it, whole.
struct GridPlacement {
    std::vector<float> columns;
    std::vector<float> rows;
    std::vector<Placement> placed;
    std::size_t end_row = 0;
};

// A line among this many at the foot of the grid that holds a piece lying
// wholly outside the columns (past the last one or before the first, by
// more than the column tolerance) ends the table, with the lines below it.
constexpr std::size_t kFootRows = 3;

bool outside_columns(float x, const std::vector<float>& columns, float tolerance) {
    return x > columns.back() + tolerance || x < columns.front() - tolerance;
}

// A piece inside the span of the columns but near none of them, on a row
// that holds pieces placed in columns, joins the nearest column: its line
// is a row of the table, and the table takes no line without all of it.
void place_between_columns(std::span<const AlignmentCandidate> candidates, std::span<const std::size_t> between,
                           const std::vector<float>& columns, const std::vector<float>& rows,
                           std::vector<Placement>& placed) {
    std::vector<bool> row_placed(rows.size(), false);
    for (const Placement& p : placed) row_placed[p.row] = true;
    for (const std::size_t i : between) {
        const auto row = row_of(candidates[i].item->y, rows);
        if (!row || !row_placed[*row]) continue;
        const auto column = column_of(candidates[i].item->x, columns, std::numeric_limits<float>::infinity());
        if (column) placed.push_back({i, *row, *column});
    }
}

// The row the table ends before: the highest of the foot rows holding a
// piece outside the columns, else the number of rows.
std::size_t end_before_unfit_foot(std::span<const AlignmentCandidate> candidates, const std::vector<float>& columns,
                                  const std::vector<float>& rows, float tolerance) {
    const std::size_t foot = rows.size() > kFootRows ? rows.size() - kFootRows : 0;
    std::size_t end = rows.size();
    for (const AlignmentCandidate& candidate : candidates) {
        if (!outside_columns(candidate.item->x, columns, tolerance)) continue;
        const auto row = row_of(candidate.item->y, rows);
        if (row && *row >= foot) end = std::min(end, *row);
    }
    return end;
}

// A line of running text (a title over the table, a source note under it)
// laid over the grid: a row of at most this many pieces, one of which lies
// over the pieces of at least this many other columns and holds at least
// this many words.
constexpr std::size_t kMaxRunningPieces = 2;
constexpr std::size_t kMinCrossedColumns = 2;
constexpr std::size_t kMinRunningWords = 5;
// At most this many such rows are left out at each end of a grid.
constexpr std::size_t kMaxRunningRows = 4;
// Ideographic text sets no spaces; a word is taken as this many ideographs.
constexpr std::size_t kIdeographsPerWord = 2;

// Words of a text: its runs between white space, and for ideographic text,
// which sets no spaces, its ideographs in pairs.
std::size_t count_running_words(std::string_view text) {
    std::size_t words = 0;
    std::size_t ideographs = 0;
    bool in_word = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = next_code_point(text, pos);
        if (is_ideograph_char(c)) {
            ++ideographs;
            in_word = false;
        } else if (c == U' ' || c == U'\t' || c == U'\u00A0' || c == U'\u3000') {
            in_word = false;
        } else if (!in_word) {
            ++words;
            in_word = true;
        }
    }
    return words + ideographs / kIdeographsPerWord;
}

// Whether the placed piece runs across the grid as a line of text does: it
// lies over the pieces that other rows hold in at least two other columns,
// with the words of a sentence.
bool runs_across_columns(std::span<const AlignmentCandidate> candidates, const GridPlacement& placement,
                         const Placement& piece) {
    const TextItem& item = *candidates[piece.candidate].item;
    if (count_running_words(item.text) < kMinRunningWords) return false;
    const float end = right_edge(item);
    std::vector<bool> crossed(placement.columns.size(), false);
    std::size_t count = 0;
    for (const Placement& other : placement.placed) {
        if (other.row == piece.row || other.column == piece.column || crossed[other.column]) continue;
        const TextItem& under = *candidates[other.candidate].item;
        if (!(under.x < end && right_edge(under) > item.x)) continue;
        crossed[other.column] = true;
        if (++count >= kMinCrossedColumns) return true;
    }
    return false;
}

// Whether the row holds a line of running text: few pieces, one of them
// laid across the columns.
bool is_running_text_row(std::span<const AlignmentCandidate> candidates, const GridPlacement& placement,
                         std::size_t row) {
    std::vector<const Placement*> pieces;
    for (const Placement& p : placement.placed) {
        if (p.row != row) continue;
        if (pieces.size() == kMaxRunningPieces) return false;
        pieces.push_back(&p);
    }
    return std::any_of(pieces.begin(), pieces.end(),
                       [&](const Placement* p) { return runs_across_columns(candidates, placement, *p); });
}

// The rows the table keeps, [begin, end): rows at its head and foot that
// hold a line of running text (at most a few at each end: a title, a unit
// line, a note of some lines) are the page's text, not rows of the table.
std::pair<std::size_t, std::size_t> rows_within_running_text(std::span<const AlignmentCandidate> candidates,
                                                             const GridPlacement& placement) {
    std::size_t begin = 0;
    std::size_t end = placement.end_row;
    while (begin < end && begin < kMaxRunningRows && is_running_text_row(candidates, placement, begin)) ++begin;
    while (end > begin && placement.end_row - end < kMaxRunningRows && is_running_text_row(candidates, placement, end - 1)) {
        --end;
    }
    return {begin, end};
}

// Columns that only the lines of running text filled are no columns of the
// table once those lines are left out.
void drop_empty_columns(std::vector<float>& columns, std::vector<Placement>& placed) {
    std::vector<bool> used(columns.size(), false);
    for (const Placement& p : placed) used[p.column] = true;
    std::vector<std::size_t> renumbered(columns.size(), 0);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        renumbered[k] = kept;
        if (used[k]) columns[kept++] = columns[k];
    }
    columns.resize(kept);
    for (Placement& p : placed) p.column = renumbered[p.column];
}

std::optional<GridPlacement> place_candidates(std::span<const AlignmentCandidate> candidates, bool strict) {
    const std::size_t n = candidates.size();
    if (n < 2) return std::nullopt;
    XIndex index(candidates);
    const auto& xs = index.sorted();
    auto spacing = spacing_threshold(xs);
    auto clusters = cluster_xs(xs, spacing);
    if (!merge_numeric_neighbours(clusters, index, spacing.s)) return std::nullopt;
    auto columns = kept_columns(clusters, index, n, spacing.s, strict);
    if (!columns) return std::nullopt;
    auto rows = row_positions(candidates);
    // A row at NaN can only come from NaN coordinates; no table is read from it.
    if (rows.size() < 2 || std::any_of(rows.begin(), rows.end(), [](float r) { return std::isnan(r); })) {
        return std::nullopt;
    }
    if (!covers_enough(candidates, *columns, strict)) return std::nullopt;

    float tolerance = column_tolerance(*columns);
    std::vector<Placement> placed;
    std::vector<std::size_t> between_columns;
    for (std::size_t i = 0; i < n; ++i) {
        auto column = column_of(candidates[i].item->x, *columns, tolerance);
        auto row = column ? row_of(candidates[i].item->y, rows) : std::nullopt;
        if (column && row) placed.push_back({i, *row, *column});
        if (!column && !outside_columns(candidates[i].item->x, *columns, tolerance)) between_columns.push_back(i);
    }
    place_between_columns(candidates, between_columns, *columns, rows, placed);
    move_flush_right_pieces(candidates, placed, columns->size());
    const std::size_t end_row = end_before_unfit_foot(candidates, *columns, rows, tolerance);
    return GridPlacement{std::move(*columns), std::move(rows), std::move(placed), end_row};
}

// The table of the placement's rows [begin, end), if it passes the
// validators.
std::optional<DetectedTable> table_of_rows(std::span<const AlignmentCandidate> candidates, GridPlacement placement,
                                           std::size_t begin, std::size_t end, bool strict) {
    std::vector<float>& columns = placement.columns;
    std::vector<float>& rows = placement.rows;
    std::erase_if(placement.placed, [&](const Placement& p) { return p.row < begin || p.row >= end; });
    for (Placement& p : placement.placed) p.row -= begin;
    if (begin > 0 || end < placement.end_row) drop_empty_columns(columns, placement.placed);
    rows.resize(end);
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(begin));
    if (rows.empty()) return std::nullopt;
    PlacedGrid grid(std::move(placement.placed), rows.size(), columns.size());
    if (auto moved = placements_off_row_numbers(candidates, grid)) grid = PlacedGrid(std::move(*moved), rows.size(), columns.size());
    std::size_t first = first_table_row(candidates, grid, rows.size());
    if (rows.size() - first > kMaxRows) return std::nullopt;

    CellGrid cells;
    cells.reserve(rows.size() - first);
    std::vector<const TextItem*> items;
    for (std::size_t r = first; r < rows.size(); ++r) {
        std::vector<std::string> row;
        row.reserve(columns.size());
        for (std::size_t k = 0; k < columns.size(); ++k) {
            grid.cell_items(candidates, r, k, items);
            row.push_back(cell_text(items));
        }
        cells.push_back(std::move(row));
    }
    if (!passes_validators(cells, columns.size(), strict)) return std::nullopt;
    auto indices = kept_indices(candidates, grid, first);
    std::vector<float> kept_rows(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end());
    return new_detected_table(std::move(columns), std::move(kept_rows), std::move(cells), std::move(indices));
}

// The rows from the end on are left out, with the pieces placed in them; so
// are rows of running text at the head and foot of a grid that is a table
// with them, when it still is one without them (leaving them out never makes
// a table of what was none).
std::optional<DetectedTable> table_of_placement(std::span<const AlignmentCandidate> candidates, GridPlacement placement,
                                                bool strict) {
    const auto [begin, end] = rows_within_running_text(candidates, placement);
    if (begin == 0 && end == placement.end_row) return table_of_rows(candidates, std::move(placement), 0, end, strict);
    auto whole = table_of_rows(candidates, placement, 0, placement.end_row, strict);
    if (!whole || begin >= end) return whole;
    auto within = table_of_rows(candidates, std::move(placement), begin, end, strict);
    if (within) return within;
    return whole;
}

std::vector<float> cuts_of_placement(std::span<const AlignmentCandidate> candidates, const GridPlacement& placement) {
    std::vector<ColumnPiece> pieces;
    pieces.reserve(placement.placed.size());
    for (const Placement& p : placement.placed) pieces.push_back({p.candidate, p.column});
    return side_by_side_cuts(candidates, pieces, placement.columns.size());
}

// The candidates parted at the cuts by the middle of each piece, left to right.
std::vector<std::vector<AlignmentCandidate>> parts_between_cuts(std::span<const AlignmentCandidate> candidates,
                                                                std::span<const float> cuts) {
    std::vector<std::vector<AlignmentCandidate>> parts(cuts.size() + 1);
    for (const AlignmentCandidate& candidate : candidates) {
        const float middle = candidate.item->x + 0.5f * candidate.item->width;
        const auto part = std::upper_bound(cuts.begin(), cuts.end(), middle) - cuts.begin();
        parts[static_cast<std::size_t>(part)].push_back(candidate);
    }
    return parts;
}

}  // namespace

std::optional<DetectedTable> build_alignment_grid(std::span<const AlignmentCandidate> candidates, bool strict) {
    auto placement = place_candidates(candidates, strict);
    if (!placement) return std::nullopt;
    return table_of_placement(candidates, std::move(*placement), strict);
}

std::vector<DetectedTable> build_alignment_grids(std::span<const AlignmentCandidate> candidates, bool strict) {
    std::vector<DetectedTable> tables;
    auto placement = place_candidates(candidates, strict);
    if (!placement) return tables;
    const std::vector<float> cuts = cuts_of_placement(candidates, *placement);
    if (cuts.empty()) {
        if (auto table = table_of_placement(candidates, std::move(*placement), strict)) tables.push_back(std::move(*table));
        return tables;
    }
    for (const auto& part : parts_between_cuts(candidates, cuts)) {
        if (auto table = build_alignment_grid(part, strict)) tables.push_back(std::move(*table));
    }
    return tables;
}

}  // namespace folioscope

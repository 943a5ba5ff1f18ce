#include "tables/alignment_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout/text_measures.hpp"
#include "tables/table_limits.hpp"
#include "tables/table_validators.hpp"

namespace folioscope {

namespace {

constexpr std::size_t kMaxColumns = 25;
constexpr std::size_t kMaxRows = 200;
constexpr float kRowReach = 15.0f;

bool within(float a, float b, float d) { return std::fabs(a - b) < d; }

// The x of every candidate, sorted by the total order, with a prefix count of
// the numeric ones, so that "how many (numeric) candidates lie within d of m"
// is two binary searches.
class XIndex {
public:
    explicit XIndex(std::span<const AlignmentCandidate> candidates) {
        std::vector<std::pair<float, bool>> entries;
        entries.reserve(candidates.size());
        for (const auto& c : candidates) entries.emplace_back(c.item->x, is_numeric_text(c.item->text));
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

    // Digits and "+,-.%" only, at least one digit.
    static bool is_numeric_text(std::string_view raw) {
        auto text = trim(raw);
        bool digit = false;
        for (char c : text) {
            if (c >= '0' && c <= '9') {
                digit = true;
            } else if (c != '+' && c != ',' && c != '-' && c != '.' && c != '%') {
                return false;
            }
        }
        return digit;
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
    s = std::fmin(50.0f, std::fmax(25.0f, s));
    std::vector<float> gaps;
    for (std::size_t i = 1; i < n; ++i) {
        float gap = xs[i] - xs[i - 1];
        if (gap > 0.1f) gaps.push_back(gap);
    }
    const std::size_t m = gaps.size();
    if (m < 3) return {s, ClusterMode::Mean};
    sort_total(gaps);
    std::size_t lo = std::min<std::size_t>(m / 2, 3);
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
    if (mid < 15.0f && max_jump > 2.0f && n >= 501) return {std::fmax(8.0f, mid), ClusterMode::LastMember};
    if (max_jump > 10.0f && s > mid) s = std::fmax(mid, 8.0f);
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
    return share > 0.5f && fewer <= 5 && fewer <= more / 2;
}

// Joins neighbouring clusters whose pieces are mostly numbers when one of
// them holds few pieces: right-aligned figures spread over two x clusters.
// False when the work budget ran out.
bool merge_numeric_neighbours(std::vector<XCluster>& clusters, const XIndex& index, float s) {
    if (clusters.size() < 3) return true;
    const float tol = 1.5f * s;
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
    std::size_t need = std::max<std::size_t>(2, (n / clusters.size()) / 4);
    std::vector<float> kept;
    for (const auto& cluster : clusters) {
        float column = cluster.mean();
        std::size_t support = index.near(column, s).count;
        if (support < need) continue;
        if (strict && static_cast<float>(support) / static_cast<float>(n) > 0.6f) return std::nullopt;
        kept.push_back(column);
    }
    if (kept.size() < 2 || kept.size() > kMaxColumns) return std::nullopt;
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
    float rt = std::fmax(0.8f * sizes[sizes.size() / 2], 4.0f);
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
    const float window = strict ? 30.0f : 40.0f;
    std::size_t count = 0;
    for (const auto& c : candidates) {
        if (std::any_of(columns.begin(), columns.end(), [&](float col) { return within(c.item->x, col, window); })) {
            ++count;
        }
    }
    float share = static_cast<float>(count) / static_cast<float>(candidates.size());
    return share >= (strict ? 0.7f : 0.5f);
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
    return std::fmin(50.0f, std::fmax(25.0f, 0.5f * g));
}

// The candidates placed in cells, grouped by row then column, each cell's
// pieces in input order.
struct Placement {
    std::size_t candidate;
    std::size_t row;
    std::size_t column;
};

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
    bool is_data() const { return numeric >= 2 || fill >= 0.4f; }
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
        if (m.labels > 0 && (m.fill < 0.3f || m.filled <= 2 * m.labels)) continue;
        if (m.filled >= 2 && m.numeric >= 2) return r;
        if (m.filled >= 2 && m.repeats_text) {
            bool data_follows = false;
            for (std::size_t next = r + 1; next < rows && next <= r + 3 && !data_follows; ++next) {
                data_follows = measures(next).is_data();
            }
            if (data_follows) continue;
        }
        if (m.fill >= 0.4f) return r;
        if (m.fill < 0.3f) continue;
        if (r + 1 >= rows) continue;
        auto next = measures(r + 1);
        if (next.labels > 0) continue;
        if (next.fill >= 0.4f || next.numeric >= 2) return r;
    }
    return 0;
}

bool is_right_to_left(char32_t c) {
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x0590, 0x05FF}, {0x0600, 0x06FF}, {0x0700, 0x074F}, {0x0750, 0x077F}, {0x0780, 0x07FF}, {0x0800, 0x083F},
        {0x0840, 0x085F}, {0x08A0, 0x08FF}, {0xFB1D, 0xFB4F}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}};
    return std::any_of(std::begin(kRanges), std::end(kRanges),
                       [&](const auto& r) { return c >= r.first && c <= r.second; });
}

bool is_left_to_right_letter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    if (c < 0xAA || !is_letter_char(c)) return false;
    static constexpr std::pair<char32_t, char32_t> kExcluded[] = {
        {0x1100, 0x11FF}, {0x3000, 0x303F}, {0x3040, 0x309F}, {0x30A0, 0x30FF}, {0x3130, 0x318F},
        {0x4E00, 0x9FFF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFF00, 0xFFEF}};
    return std::none_of(std::begin(kExcluded), std::end(kExcluded),
                        [&](const auto& r) { return c >= r.first && c <= r.second; });
}

// A cell's text: its pieces left to right, or right to left when most of
// its letters belong to a right-to-left script (the pieces are put in that
// order in place).
bool reads_right_to_left(std::span<const TextItem* const> items) {
    const auto may_hold = [](const TextItem* item) { return may_hold_right_to_left(item->text); };
    if (std::none_of(items.begin(), items.end(), may_hold)) return false;
    std::size_t rtl = 0;
    std::size_t ltr = 0;
    for (const auto* item : items) {
        std::string_view text = item->text;
        for (std::size_t pos = 0; pos < text.size();) {
            char32_t c = next_code_point(text, pos);
            if (is_right_to_left(c)) {
                ++rtl;
            } else if (is_left_to_right_letter(c)) {
                ++ltr;
            }
        }
    }
    return rtl > 0 && rtl > ltr;
}

std::string cell_text(std::vector<const TextItem*>& items) {
    const bool reversed = reads_right_to_left(items);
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
        if (raw >= 2) ++two_filled;
    }
    if (two_filled < std::max<std::size_t>(1, strict ? rows / 2 : rows / 3)) return false;
    if (static_cast<float>(count_filled_cells(cells)) / static_cast<float>(rows) < 1.5f) return false;
    if (looks_like_key_value_form(cells)) return false;
    if (!column_count_consistency(cells)) return false;
    std::optional<bool> toc;
    const auto is_toc = [&] {
        if (!toc) toc = columns <= 5 && is_toc_like(cells);
        return *toc;
    };
    if (first_filled < rows / 4 && !is_toc()) return false;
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

std::optional<DetectedTable> build_alignment_grid(std::span<const AlignmentCandidate> candidates, bool strict) {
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
    for (std::size_t i = 0; i < n; ++i) {
        auto column = column_of(candidates[i].item->x, *columns, tolerance);
        auto row = column ? row_of(candidates[i].item->y, rows) : std::nullopt;
        if (column && row) placed.push_back({i, *row, *column});
    }
    PlacedGrid grid(std::move(placed), rows.size(), columns->size());
    std::size_t first = first_table_row(candidates, grid, rows.size());
    if (rows.size() - first > kMaxRows) return std::nullopt;

    CellGrid cells;
    cells.reserve(rows.size() - first);
    std::vector<const TextItem*> items;
    for (std::size_t r = first; r < rows.size(); ++r) {
        std::vector<std::string> row;
        row.reserve(columns->size());
        for (std::size_t k = 0; k < columns->size(); ++k) {
            grid.cell_items(candidates, r, k, items);
            row.push_back(cell_text(items));
        }
        cells.push_back(std::move(row));
    }
    if (!passes_validators(cells, columns->size(), strict)) return std::nullopt;
    auto indices = kept_indices(candidates, grid, first);
    std::vector<float> kept_rows(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end());
    return new_detected_table(std::move(*columns), std::move(kept_rows), std::move(cells), std::move(indices));
}

}  // namespace folioscope

#include "tables/detect_heuristic_tables.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "tables/heuristic_phrases.hpp"
#include "layout/text_measures.hpp"
#include "tables/alignment_grid.hpp"
#include "tables/table_limits.hpp"
#include "text/figures.hpp"

namespace folioscope {

namespace {

using ConsumedSet = std::unordered_set<std::size_t>;

// A small-print band holds at least this many pieces with gaps of at most
// the gap in points, and reaches this many points beyond them.
constexpr std::size_t kMinBandPieces = 4;
constexpr float kMaxBandGap = 30.0f;
constexpr float kBandMargin = 5.0f;
// A header phrase lies within half the narrowest column gap of its column,
// clamped to these points.
constexpr float kMinHeaderTolerance = 25.0f;
constexpr float kMaxHeaderTolerance = 50.0f;
constexpr float kHeaderToleranceShare = 0.5f;
// The header is sought within two row heights above the table, clamped to
// these points (a one-row table uses the fixed window).
constexpr float kOneRowHeaderWindow = 30.0f;
constexpr float kHeaderWindowRows = 2.0f;
constexpr float kMinHeaderWindow = 10.0f;
constexpr float kMaxHeaderWindow = 40.0f;
// Header phrases within this many points of height form one line.
constexpr float kHeaderLineTolerance = 5.0f;
// A header row places at least this many phrases in as many columns.
constexpr std::size_t kMinHeaderPhrases = 2;
constexpr std::ptrdiff_t kMinHeaderColumns = 2;
// A cell of this share of figure characters is a figure, and a table of
// this share of figure cells a table of figures.
constexpr float kMinFigureCharShare = 0.6f;
constexpr float kMinFigureCellShare = 0.7f;
// A row label lies within this many points of the row's height and this
// many points left of the first column.
constexpr float kRowLabelTolerance = 5.0f;
constexpr float kRowLabelGap = 10.0f;
// Label columns are added to tables of this many columns and at least this
// many rows, when at least two fifths of the rows have a label.
constexpr std::size_t kMinLabelledColumns = 2;
constexpr std::size_t kMaxLabelledColumns = 3;
constexpr std::size_t kMinLabelledRows = 5;
constexpr std::size_t kLabelledShareNumerator = 2;
constexpr std::size_t kLabelledShareDenominator = 5;
// Small print is at least this size in points and at most this share of the
// body size; larger text is over that share.
constexpr float kMinPrintSize = 6.0f;
constexpr float kSmallPrintShare = 0.9f;
// A pass needs at least this many phrases, and a band or region as many.
constexpr std::size_t kMinTablePhrases = 6;
// Body-band phrases lie between these shares of the body size.
constexpr float kMinBodyShare = 0.85f;
constexpr float kMaxBodyShare = 1.05f;
// Tabular lines group phrases within this many points of height and have
// starts more than this many points apart.
constexpr float kTabularLineTolerance = 8.0f;
constexpr float kMinStartGap = 20.0f;
// Starts of two lines match within this many points.
constexpr float kStartMatchTolerance = 10.0f;
// A block is aligned from this mean pair score.
constexpr float kMinAlignedScore = 0.5f;
// Aligned regions: more than this many lines, split at gaps over this
// multiple of the median gap (at least the floor in points), blocks of at
// least this many lines, reaching this many points beyond them.
constexpr std::size_t kMinRegionLines = 2;
constexpr float kRegionGapFactor = 3.0f;
constexpr float kMinRegionGap = 25.0f;
constexpr std::size_t kMinBlockLines = 3;
constexpr float kRegionMargin = 5.0f;
// A sentence cell is longer than this many bytes.
constexpr std::size_t kMinSentenceBytes = 20;

bool within(float a, float b, float d) { return std::fabs(a - b) < d; }

// Split-phrase indices ordered by y, for range lookups; NaN ys are left out
// since no range holds them.
class YIndex {
public:
    YIndex(const std::vector<TextItem>& phrases, const std::vector<std::size_t>& members) {
        by_y_.reserve(members.size());
        for (auto i : members) {
            if (!std::isnan(phrases[i].y)) by_y_.emplace_back(phrases[i].y, i);
        }
        sort_stably(by_y_.begin(), by_y_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // Indices with low <= y <= high (low < y when `open_low`), ascending.
    std::vector<std::size_t> between(float low, float high, bool open_low = false) const {
        auto begin = std::partition_point(by_y_.begin(), by_y_.end(), [&](const auto& e) {
            return open_low ? e.first <= low : e.first < low;
        });
        std::vector<std::size_t> found;
        for (auto it = begin; it != by_y_.end() && it->first <= high; ++it) found.push_back(it->second);
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::vector<std::pair<float, std::size_t>> by_y_;
};

struct Band {
    float low;
    float high;
};

// Vertical ranges where at least 4 small-print pieces follow each other with
// gaps of at most 30, from the bottom of the page up.
std::vector<Band> small_print_bands(const std::vector<TextItem>& split, const std::vector<std::size_t>& small) {
    std::vector<float> ys;
    for (auto i : small) ys.push_back(split[i].y);
    sort_total(ys);
    std::vector<Band> bands;
    std::size_t start = 0;
    auto close = [&](std::size_t end) {
        if (end - start >= kMinBandPieces) bands.push_back({ys[start] - kBandMargin, ys[end - 1] + kBandMargin});
    };
    for (std::size_t i = 1; i < ys.size(); ++i) {
        if (!(ys[i] - ys[i - 1] <= kMaxBandGap)) {
            close(i);
            start = i;
        }
    }
    if (!ys.empty()) close(ys.size());
    return bands;
}

std::vector<AlignmentCandidate> candidates_of(const std::vector<TextItem>& split, const std::vector<std::size_t>& ids) {
    std::vector<AlignmentCandidate> candidates;
    candidates.reserve(ids.size());
    for (auto i : ids) candidates.push_back({i, &split[i]});
    return candidates;
}

// Nearest column (ties: the leftmost) when x lies within the tolerance
// derived from the narrowest column gap.
std::optional<std::size_t> header_column(float x, const std::vector<float>& columns) {
    if (columns.empty()) return std::nullopt;
    float g = INFINITY;
    for (std::size_t k = 1; k < columns.size(); ++k) g = std::fmin(g, columns[k] - columns[k - 1]);
    float tolerance = std::fmin(kMaxHeaderTolerance, std::fmax(kMinHeaderTolerance, kHeaderToleranceShare * g));
    std::size_t best = 0;
    for (std::size_t k = 1; k < columns.size(); ++k) {
        if (std::fabs(x - columns[k]) < std::fabs(x - columns[best])) best = k;
    }
    if (!within(x, columns[best], tolerance)) return std::nullopt;
    return best;
}

float header_window(const DetectedTable& table) {
    if (table.rows.size() == 1) return kOneRowHeaderWindow;
    float window = kHeaderWindowRows * (table.rows.front() - table.rows.back()) / static_cast<float>(table.rows.size() - 1);
    return std::fmin(kMaxHeaderWindow, std::fmax(kMinHeaderWindow, window));
}

// A line of larger text just above the table becomes its header row when at
// least two of its phrases fall into two different columns.
void add_header_row(DetectedTable& table, const std::vector<TextItem>& split, const YIndex& large) {
    if (table.rows.empty()) return;
    float top = table.rows.front();
    std::vector<std::size_t> ids = large.between(top, top + header_window(table), true);
    sort_stably(ids.begin(), ids.end(), [&](std::size_t a, std::size_t b) { return split[a].y > split[b].y; });
    FirstLineWithin lines(kHeaderLineTolerance);
    std::vector<std::vector<std::size_t>> members;
    for (auto i : ids) {
        auto line = lines.place(split[i].y);
        if (line == members.size()) members.emplace_back();
        members[line].push_back(i);
    }
    if (members.empty()) return;
    const auto& nearest = members.back();
    std::vector<std::string> header(table.columns.size());
    std::vector<std::size_t> placed;
    for (auto i : nearest) {
        auto column = header_column(split[i].x, table.columns);
        auto text = trim(split[i].text);
        if (!column || text.empty()) continue;
        if (!header[*column].empty()) header[*column] += ' ';
        header[*column] += text;
        placed.push_back(i);
    }
    auto filled = std::count_if(header.begin(), header.end(), [](const std::string& h) { return !h.empty(); });
    if (placed.size() < kMinHeaderPhrases || filled < kMinHeaderColumns) return;
    table.rows.insert(table.rows.begin(), lines.line_y(members.size() - 1));
    table.cells.insert(table.cells.begin(), std::move(header));
    table.item_indices.insert(table.item_indices.end(), placed.begin(), placed.end());
}

bool is_figure_table(const CellGrid& cells) {
    std::size_t filled = 0;
    std::size_t figures = 0;
    for (const auto& row : cells) {
        for (const auto& cell : row) {
            auto text = trim(cell);
            if (text.empty()) continue;
            ++filled;
            if (figure_share(text, kCurrencySigns) >= kMinFigureCharShare) ++figures;
        }
    }
    return static_cast<float>(figures) / static_cast<float>(filled) >= kMinFigureCellShare;
}

bool is_row_label_candidate(const TextItem& piece, std::size_t index, const ConsumedSet& consumed,
                            const DetectedTable& table, float row_y, const Band& band) {
    return !consumed.contains(index) &&
           std::find(table.item_indices.begin(), table.item_indices.end(), index) == table.item_indices.end() &&
           within(piece.y, row_y, kRowLabelTolerance) && piece.x < table.columns.front() - kRowLabelGap && piece.y >= band.low &&
           piece.y <= band.high;
}

// Small print to the left of a two- or three-column table of figures becomes
// a first column of row labels, when enough rows have one.
void add_label_column(DetectedTable& table, const std::vector<TextItem>& split, const YIndex& small,
                      const ConsumedSet& consumed, const Band& band) {
    const std::size_t columns = table.columns.size();
    const std::size_t rows = table.rows.size();
    if (columns < kMinLabelledColumns || columns > kMaxLabelledColumns || rows < kMinLabelledRows || !is_figure_table(table.cells)) return;
    std::vector<std::vector<std::size_t>> labels(rows);
    std::size_t labelled = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        float row_y = table.rows[r];
        for (auto i : small.between(row_y - kRowLabelTolerance, row_y + kRowLabelTolerance)) {
            if (is_row_label_candidate(split[i], i, consumed, table, row_y, band)) labels[r].push_back(i);
        }
        sort_stably_by(labels[r].begin(), labels[r].end(), [&](std::size_t i) { return split[i].x; });
        if (!labels[r].empty()) ++labelled;
    }
    if (labelled < kLabelledShareNumerator * rows / kLabelledShareDenominator) return;
    std::optional<float> left;
    for (const auto& row : labels) {
        for (auto i : row) left = left ? std::fmin(*left, split[i].x) : split[i].x;
    }
    if (!left) return;
    table.columns.insert(table.columns.begin(), *left);
    for (std::size_t r = 0; r < rows && r < table.cells.size(); ++r) {
        std::string text;
        for (auto i : labels[r]) {
            if (!text.empty()) text += ' ';
            text += split[i].text;
        }
        table.cells[r].insert(table.cells[r].begin(), std::move(text));
        table.item_indices.insert(table.item_indices.end(), labels[r].begin(), labels[r].end());
    }
}

bool is_small_print(const TextItem& piece, float body_size) {
    return piece.font_size >= kMinPrintSize && piece.font_size <= kSmallPrintShare * body_size;
}

void small_print_pass(const std::vector<TextItem>& split, float body_size, ConsumedSet& consumed,
                      std::vector<DetectedTable>& results) {
    std::vector<std::size_t> small;
    std::vector<std::size_t> large;
    for (std::size_t i = 0; i < split.size(); ++i) {
        if (is_small_print(split[i], body_size)) small.push_back(i);
        if (split[i].font_size > kSmallPrintShare * body_size) large.push_back(i);
    }
    if (small.size() < kMinTablePhrases) return;
    YIndex small_index(split, small);
    YIndex large_index(split, large);
    for (const auto& band : small_print_bands(split, small)) {
        auto ids = small_index.between(band.low, band.high);
        if (ids.size() < kMinTablePhrases) continue;
        auto candidates = candidates_of(split, ids);
        for (auto& table : build_alignment_grids(candidates, false)) {
            add_header_row(table, split, large_index);
            add_label_column(table, split, small_index, consumed, band);
            consumed.insert(table.item_indices.begin(), table.item_indices.end());
            results.push_back(std::move(table));
        }
    }
}

bool is_body_band_phrase(const TextItem& piece, std::size_t index, const ConsumedSet& consumed, float body_size) {
    return !consumed.contains(index) && piece.font_size >= kMinBodyShare * body_size &&
           piece.font_size <= kMaxBodyShare * body_size && piece.font_size >= kMinPrintSize;
}

struct TabularLine {
    float y;
    std::vector<float> starts;
};

// Lines of body-band phrases (the first line within 8 takes a phrase) whose
// phrases start at two or more x positions more than 20 apart.
std::vector<TabularLine> tabular_lines(const std::vector<TextItem>& split, const std::vector<std::size_t>& band) {
    FirstLineWithin grouping(kTabularLineTolerance);
    grouping.reserve(band.size());
    std::vector<std::size_t> line_of;
    line_of.reserve(band.size());
    std::vector<std::size_t> counts;
    for (auto i : band) {
        line_of.push_back(grouping.place(split[i].y));
        if (line_of.back() == counts.size()) counts.push_back(0);
        ++counts[line_of.back()];
    }
    // All lines' starts in one list, line by line in band order: line l's
    // are xs[begin[l]] up to xs[begin[l + 1]].
    std::vector<std::size_t> begin(counts.size() + 1, 0);
    for (std::size_t line = 0; line < counts.size(); ++line) begin[line + 1] = begin[line] + counts[line];
    std::vector<std::size_t> next(begin.begin(), begin.end() - 1);
    std::vector<float> xs(band.size());
    for (std::size_t k = 0; k < band.size(); ++k) xs[next[line_of[k]]++] = split[band[k]].x;
    std::vector<TabularLine> tabular;
    for (std::size_t line = 0; line < counts.size(); ++line) {
        const auto starts = std::span(xs).subspan(begin[line], counts[line]);
        sort_total(starts);
        // Keep, in place, each start more than 20 past the last one kept.
        std::size_t kept = 1;
        for (std::size_t k = 1; k < starts.size(); ++k) {
            if (starts[k] - starts[kept - 1] > kMinStartGap) starts[kept++] = starts[k];
        }
        if (kept < 2) continue;
        const auto kept_starts = starts.first(kept);
        tabular.push_back({grouping.line_y(line), std::vector<float>(kept_starts.begin(), kept_starts.end())});
    }
    return tabular;
}

// Starts of `a` that have a start of `b` within 10; both ascending.
std::size_t matched_starts(const std::vector<float>& a, const std::vector<float>& b) {
    std::size_t count = 0;
    for (float x : a) {
        auto it = std::partition_point(b.begin(), b.end(), [&](float v) { return v - x <= -kStartMatchTolerance; });
        if (it != b.end() && within(*it, x, kStartMatchTolerance)) ++count;
    }
    return count;
}

// Mean pair score of the block's lines at least 0.5: their starts line up.
// A block too large to score within the work bound is not a region.
// Scores are never negative and a float sum of them never falls, so the
// scoring stops once the sum so far already makes the mean.
bool is_aligned_block(std::span<const TabularLine> block) {
    std::uint64_t starts = 0;
    for (const auto& line : block) starts += line.starts.size();
    if (static_cast<std::uint64_t>(block.size()) * starts > table_limits::alignment_work) return false;
    const auto pairs = static_cast<float>(block.size() * (block.size() - 1) / 2);
    float sum = 0.0f;
    for (std::size_t i = 0; i < block.size(); ++i) {
        for (std::size_t j = i + 1; j < block.size(); ++j) {
            const auto& a = block[i].starts;
            const auto& b = block[j].starts;
            auto matched = matched_starts(a, b) + matched_starts(b, a);
            sum += static_cast<float>(matched) / static_cast<float>(2 * std::max(a.size(), b.size()));
        }
        if (sum / pairs >= kMinAlignedScore) return true;
    }
    return false;
}

std::vector<Band> aligned_regions(std::vector<TabularLine> lines) {
    std::vector<Band> regions;
    if (lines.size() <= kMinRegionLines) return regions;
    sort_stably(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return total_less(a.y, b.y); });
    std::vector<float> diffs;
    for (std::size_t i = 1; i < lines.size(); ++i) diffs.push_back(lines[i].y - lines[i - 1].y);
    sort_total(diffs);
    float window = std::fmax(kRegionGapFactor * diffs[diffs.size() / 2], kMinRegionGap);
    std::size_t start = 0;
    auto close = [&](std::size_t end) {
        if (end - start < kMinBlockLines) return;
        std::span<const TabularLine> block(lines.data() + start, end - start);
        if (is_aligned_block(block)) regions.push_back({block.front().y - kRegionMargin, block.back().y + kRegionMargin});
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!(lines[i].y - lines[i - 1].y <= window)) {
            close(i);
            start = i;
        }
    }
    close(lines.size());
    return regions;
}

void body_size_pass(const std::vector<TextItem>& split, float body_size, const ConsumedSet& consumed,
                    std::vector<DetectedTable>& results) {
    std::vector<std::size_t> band;
    for (std::size_t i = 0; i < split.size(); ++i) {
        if (is_body_band_phrase(split[i], i, consumed, body_size)) band.push_back(i);
    }
    if (band.size() < kMinTablePhrases) return;
    YIndex band_index(split, band);
    for (const auto& region : aligned_regions(tabular_lines(split, band))) {
        auto ids = band_index.between(region.low, region.high);
        if (ids.size() < kMinTablePhrases) continue;
        auto candidates = candidates_of(split, ids);
        for (auto& table : build_alignment_grids(candidates, true)) results.push_back(std::move(table));
    }
}

// Split-phrase indices back to the input items they were made from.
void to_item_indices(DetectedTable& table, const SplitPhrases& split, const Phrases& phrases) {
    std::vector<std::size_t> items;
    for (auto p : table.item_indices) {
        auto members = phrases.items_of(split.origin[p]);
        items.insert(items.end(), members.begin(), members.end());
    }
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    table.item_indices = std::move(items);
}

}  // namespace

std::vector<DetectedTable> detect_heuristic_tables(std::span<const TextItem> items, bool multi_column,
                                                   float body_size) {
    if (items.size() < kMinTablePhrases) return {};
    auto phrases = build_phrases(items);
    auto split = split_amount_rows(std::move(phrases.phrases));  // only the phrases' items are used below
    ConsumedSet consumed;
    std::vector<DetectedTable> results;
    small_print_pass(split.phrases, body_size, consumed, results);
    if (!multi_column) body_size_pass(split.phrases, body_size, consumed, results);
    for (auto& table : results) to_item_indices(table, split, phrases);
    return results;
}

std::size_t count_sentence_cells(const CellGrid& rows) {
    std::size_t count = 0;
    for (const auto& row : rows) {
        for (const auto& cell : row) {
            auto text = trim(cell);
            if (text.size() > kMinSentenceBytes && std::string_view(".!?:").find(text.back()) != std::string_view::npos) ++count;
        }
    }
    return count;
}

}  // namespace folioscope

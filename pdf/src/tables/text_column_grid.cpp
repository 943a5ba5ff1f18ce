#include "tables/text_column_grid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grid_measures.hpp"
#include "layout/text_measures.hpp"
#include "tables/line_tables.hpp"
#include "tables/table_limits.hpp"

namespace folioscope {

namespace {

// Items this many points beyond the row bounds still belong to the grid...
constexpr float kRowBoundSlack = 2.0f;
// ...and this many beyond the boxes' sides; the outer column bounds lie as
// far outside the text.
constexpr float kColumnSlack = 5.0f;
// Band grids of at least this many columns allow the long cell limit.
constexpr std::size_t kWideBandColumns = 3;
constexpr std::size_t kLongCellLimit = 2000;
constexpr std::size_t kCellLimit = 500;
// A grid has at least this many rows with content.
constexpr std::size_t kMinContentRows = 2;
// The share of filled cells needed for a leftover grid and for others.
constexpr float kMinLeftoverFilledShare = 0.25f;
constexpr float kMinFilledShare = 0.4f;
// A leftover grid of more rows than this in at most this many columns is
// running text.
constexpr std::size_t kMaxLeftoverRows = 20;
constexpr std::size_t kNarrowLeftoverColumns = 3;
// A leftover grid has content in at least this many columns...
constexpr std::ptrdiff_t kMinContentColumns = 2;
// ...and from this many columns on it must not read as prose.
constexpr std::size_t kProseCheckColumns = 4;
// The column spread of a lone item, in points.
constexpr float kLoneItemStep = 60.0f;
// Left edges cluster within the mean step, clamped to these points.
constexpr float kMaxClusterTolerance = 50.0f;
constexpr float kMinClusterTolerance = 15.0f;
// A column holds at least the floor of items, or one n-th of the mean
// number of items per cluster.
constexpr std::size_t kMinColumnItems = 2;
constexpr std::size_t kColumnItemsDivisor = 4;
// Cells read as prose when more than one in this many hold a stop word.
constexpr long long kProseStopWordDivisor = 5;
// A cell runs over several lines from this many lines on: the stripes of a
// banded table hold a line or two per cell, a raised mark beside its line
// at most makes one more.
constexpr std::size_t kSeveralLines = 3;
// Baselines this close, in points, are one line of a cell.
constexpr float kCellLineTolerance = 2.0f;
// A row with this many cells of running prose holds text columns.
constexpr std::size_t kMinProseCells = 2;

// Counts the xs (sorted ascending) with |x - m| < t. NaN values sort to the
// ends and are never close to anything, so they are cut off first.
std::size_t count_close(std::span<const float> sorted, float m, float t) {
    auto begin = sorted.begin();
    auto end = sorted.end();
    while (begin != end && std::isnan(*begin)) ++begin;
    while (begin != end && std::isnan(*(end - 1))) --end;
    auto low = std::partition_point(begin, end, [&](float x) { return x - m <= -t; });
    auto high = std::partition_point(low, end, [&](float x) { return x - m < t; });
    return static_cast<std::size_t>(high - low);
}

struct Cluster {
    float sum = 0.0f;
    std::size_t count = 0;
    float mean() const { return sum / static_cast<float>(count); }
};

constexpr std::array<std::string_view, 51> kStopWords = {
    "a",     "an",   "the",  "of",    "to",      "is",      "was",  "are",  "were", "be",    "been",
    "in",    "on",   "at",   "with",  "for",     "by",      "as",   "and",  "or",   "but",   "this",
    "that",  "these", "those", "from", "into",   "has",     "have", "had",  "not",  "don't", "doesn't",
    "it's",  "its",  "it",   "i",     "me",      "my",      "we",   "our",  "us",   "you",   "your",
    "they",  "them", "their", "he",   "she",     "his",     "her"};

bool is_word_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'';
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool holds_stop_word(std::string_view text) {
    std::string word;
    auto check = [&] {
        bool hit = std::find(kStopWords.begin(), kStopWords.end(), word) != kStopWords.end();
        word.clear();
        return hit;
    };
    for (char c : text) {
        if (is_word_byte(c)) {
            word += ascii_lower(c);
        } else if (!word.empty() && check()) {
            return true;
        }
    }
    return !word.empty() && check();
}

std::vector<const TextItem*> select_items(std::span<const TextItem> items, std::span<const RectBox> extent_boxes,
                                          std::span<const float> row_bounds, std::uint32_t page) {
    auto extent = bounds_of(extent_boxes);
    float low = row_bounds.back() - kRowBoundSlack;
    float high = row_bounds.front() + kRowBoundSlack;
    std::vector<const TextItem*> selected;
    for (const auto& item : items) {
        if (item.page == page && item.y >= low && item.y <= high && item.x >= extent.left - kColumnSlack &&
            item.x + item.width <= extent.right + kColumnSlack) {
            selected.push_back(&item);
        }
    }
    return selected;
}

std::vector<float> column_bounds(std::span<const TextItem* const> selected, std::span<const float> positions) {
    float left = selected[0]->x;
    float right = selected[0]->x + selected[0]->width;
    for (const auto* item : selected) {
        left = std::fmin(left, item->x);
        right = std::fmax(right, item->x + item->width);
    }
    std::vector<float> bounds{left - kColumnSlack};
    auto middles = midpoints(positions);
    bounds.insert(bounds.end(), middles.begin(), middles.end());
    bounds.push_back(right + kColumnSlack);
    return bounds;
}

std::size_t longest_allowed(TextGridProfile profile, std::size_t column_bands) {
    if (profile == TextGridProfile::Band && column_bands >= kWideBandColumns) return kLongCellLimit;
    return kCellLimit;
}

// The number of text lines of each cell, row by row: the distinct baselines
// (more than the tolerance apart) of the items the grid placed in it.
std::vector<std::vector<std::size_t>> cell_line_counts(std::span<const TextItem> items,
                                                       std::span<const std::size_t> placed,
                                                       std::span<const float> columns, std::span<const float> rows) {
    const std::size_t column_count = columns.size() - 1;
    // (cell, baseline) of each placed item; an item placed in no cell has
    // no finite baseline inside the grid and counts for nothing.
    std::vector<std::pair<std::size_t, float>> baselines;
    baselines.reserve(placed.size());
    for (const std::size_t i : placed) {
        const auto column = cell_index(columns, items[i].x + 0.5f * items[i].width, false);
        const auto row = cell_index(rows, items[i].y, true);
        if (column && row) baselines.emplace_back(*row * column_count + *column, items[i].y);
    }
    std::sort(baselines.begin(), baselines.end());
    std::vector<std::vector<std::size_t>> counts(rows.size() - 1, std::vector<std::size_t>(column_count, 0));
    // A line starts at each baseline more than the tolerance below the
    // cell's last line start.
    float line_start = 0.0f;
    for (std::size_t k = 0; k < baselines.size(); ++k) {
        const auto [cell, y] = baselines[k];
        if (k > 0 && baselines[k - 1].first == cell && !(y - line_start > kCellLineTolerance)) continue;
        line_start = y;
        ++counts[cell / column_count][cell % column_count];
    }
    return counts;
}

// Whether a row has enough cells holding a stop word to be prose columns:
// the cheap half of the test, asked first of every row.
bool row_may_hold_prose_columns(const std::vector<std::string>& row) {
    const auto cells = std::count_if(row.begin(), row.end(), [](const std::string& cell) { return holds_stop_word(cell); });
    return static_cast<std::size_t>(cells) >= kMinProseCells;
}

bool frames_prose_columns(std::span<const TextItem> items, const PlacedCellGrid& grid,
                          std::span<const float> columns, std::span<const float> rows) {
    if (std::none_of(grid.cells.begin(), grid.cells.end(), row_may_hold_prose_columns)) return false;
    const auto lines = cell_line_counts(items, grid.item_indices, columns, rows);
    std::optional<std::size_t> tall_row;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        if (std::none_of(lines[r].begin(), lines[r].end(), [](std::size_t n) { return n >= kSeveralLines; })) continue;
        if (tall_row) return false;
        tall_row = r;
    }
    if (!tall_row) return false;
    std::size_t prose_cells = 0;
    for (std::size_t c = 0; c < lines[*tall_row].size(); ++c) {
        if (lines[*tall_row][c] >= kSeveralLines && holds_stop_word(grid.cells[*tall_row][c])) ++prose_cells;
    }
    return prose_cells >= kMinProseCells;
}

bool passes_profile(const CellGrid& cells, std::size_t row_bands, std::size_t column_bands,
                    TextGridProfile profile) {
    if (count_content_rows(cells) < kMinContentRows) return false;
    float min_share = profile == TextGridProfile::Leftover ? kMinLeftoverFilledShare : kMinFilledShare;
    if (filled_share(cells, row_bands, column_bands) < min_share) return false;
    if (longest_cell(cells) > longest_allowed(profile, column_bands)) return false;
    auto content = content_columns(cells, column_bands);
    if (profile == TextGridProfile::Leftover) {
        if (row_bands > kMaxLeftoverRows && column_bands <= kNarrowLeftoverColumns) return false;
        // With all its text in one column the grid is a block of prose whose
        // ragged line starts made up the other columns: the filled share of a
        // single full column out of three or four still reaches 0.25.
        if (std::count(content.begin(), content.end(), true) < kMinContentColumns) return false;
        return column_bands < kProseCheckColumns || !reads_as_prose(cells);
    }
    if (profile == TextGridProfile::Pooled) return std::all_of(content.begin(), content.end(), [](bool c) { return c; });
    auto span = content_column_span(content);
    if (!span || span->first == span->last) return false;
    return std::all_of(content.begin() + static_cast<std::ptrdiff_t>(span->first),
                       content.begin() + static_cast<std::ptrdiff_t>(span->last + 1), [](bool c) { return c; });
}

}  // namespace

std::vector<float> text_column_positions(std::span<const TextItem* const> items) {
    if (items.empty()) return {};
    std::vector<float> xs;
    xs.reserve(items.size());
    for (const auto* item : items) xs.push_back(item->x);
    sort_total(xs);
    float step = xs.size() == 1 ? kLoneItemStep : (xs.back() - xs.front()) / static_cast<float>(xs.size() - 1);
    float t = std::min(kMaxClusterTolerance, std::max(kMinClusterTolerance, step));
    std::vector<Cluster> clusters{{xs[0], 1}};
    for (std::size_t i = 1; i < xs.size(); ++i) {
        if (xs[i] - clusters.back().mean() > t) {
            clusters.push_back({xs[i], 1});
        } else {
            clusters.back().sum += xs[i];
            ++clusters.back().count;
        }
    }
    std::size_t q = xs.size() / clusters.size();
    std::size_t need = std::max<std::size_t>(kMinColumnItems, q / kColumnItemsDivisor);
    std::vector<float> positions;
    for (const auto& cluster : clusters) {
        float m = cluster.mean();
        if (count_close(xs, m, t) >= need) positions.push_back(m);
    }
    return positions;
}

bool reads_as_prose(const CellGrid& cells) {
    long long filled = 0;
    long long stop = 0;
    for (const auto& row : cells) {
        for (const auto& cell : row) {
            auto text = trim(cell);
            if (text.empty()) continue;
            ++filled;
            if (holds_stop_word(text)) ++stop;
        }
    }
    return kProseStopWordDivisor * stop > filled - 1;
}

std::optional<DetectedTable> text_column_grid(std::span<const TextItem> items,
                                              std::span<const RectBox> extent_boxes,
                                              std::span<const float> row_bounds, std::uint32_t page,
                                              TextGridProfile profile) {
    if (extent_boxes.empty() || row_bounds.size() < 2) return std::nullopt;
    auto selected = select_items(items, extent_boxes, row_bounds, page);
    auto positions = text_column_positions(selected);
    if (positions.size() < 2) return std::nullopt;
    auto bounds = column_bounds(selected, positions);
    std::size_t row_bands = row_bounds.size() - 1;
    std::size_t column_bands = bounds.size() - 1;
    if (row_bands > table_limits::grid_row_bands || row_bands * column_bands > table_limits::grid_cells) {
        return std::nullopt;
    }
    auto grid = build_cell_grid(items, bounds, row_bounds, page);
    if (grid.item_indices.empty() || !passes_profile(grid.cells, row_bands, column_bands, profile) ||
        frames_prose_columns(items, grid, bounds, row_bounds)) {
        return std::nullopt;
    }
    if (profile == TextGridProfile::Band) {
        auto span = content_column_span(content_columns(grid.cells, column_bands));
        if (span->first > 0 || span->last + 1 < column_bands) {
            keep_columns(grid.cells, *span);
            bounds = std::vector<float>(bounds.begin() + static_cast<std::ptrdiff_t>(span->first),
                                        bounds.begin() + static_cast<std::ptrdiff_t>(span->last + 2));
        }
    }
    return new_detected_table(midpoints(bounds), midpoints(row_bounds), std::move(grid.cells),
                              std::move(grid.item_indices));
}

}  // namespace folioscope

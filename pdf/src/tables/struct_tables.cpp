#include "tables/struct_tables.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/limits.hpp"
#include "layout/text_measures.hpp"
#include "tables/cell_lines.hpp"
#include "text/char_classes.hpp"

namespace folioscope {

namespace {

// Column positions are at least this many points apart.
constexpr float kMinColumnSeparation = 18.0f;
// Header text lies up to this many points above the table, from this many
// points left of its first column to this many right of its last.
constexpr float kMaxHeaderRise = 90.0f;
constexpr float kHeaderLeftReach = 25.0f;
constexpr float kHeaderRightReach = 120.0f;
// Header items within this many points of height form one line.
constexpr float kHeaderLineTolerance = 5.0f;
// The nearest header line is at most this many points above the table,
// with at most this many lines each at most this many points above the last.
constexpr float kMaxFirstHeaderRise = 35.0f;
constexpr std::size_t kMaxHeaderLines = 3;
constexpr float kMaxHeaderLineGap = 25.0f;
// From this many columns a header may miss one; its nearest line reaches
// at least this many columns.
constexpr std::size_t kMinColumnsForMissingHeader = 5;
constexpr std::size_t kMinNearestHeaderColumns = 2;
// A structure table keeps at least this share of its cells matched to text.
constexpr float kMinMatchedShare = 0.3f;
// Incomplete tables of at least this many columns are laid out by alignment.
constexpr std::size_t kMinAlignedColumns = 3;

// The page's items by marked-content id: (id, item index) pairs sorted, so
// the items of one id are a run in ascending item order.
class McidIndex {
public:
    McidIndex(std::span<const TextItem> items, std::uint32_t page) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].page == page && items[i].mcid) entries_.emplace_back(*items[i].mcid, i);
        }
        std::sort(entries_.begin(), entries_.end());
    }

    // The indices of the items with this id, ascending.
    void append_items(std::int64_t mcid, std::vector<std::size_t>& out) const {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair<std::int64_t, std::size_t>{mcid, 0});
        for (; it != entries_.end() && it->first == mcid; ++it) out.push_back(it->second);
    }

private:
    std::vector<std::pair<std::int64_t, std::size_t>> entries_;
};

void sort_unique(std::vector<std::size_t>& indices) {
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
}

// One laid-out cell: its text and items, with the left and top of the items.
struct LaidCell {
    std::string text;
    std::vector<std::size_t> items;
    std::optional<float> left;
    std::optional<float> top;
    bool is_header = false;
};

using LaidRow = std::vector<LaidCell>;

bool refers_to_page(const StructCell& cell, std::uint32_t page) {
    return std::any_of(cell.mcids.begin(), cell.mcids.end(), [page](const CellMcid& ref) { return ref.page == page; });
}

// Items of a cell line by line from the top, and along a line from the left,
// or from the right when the cell reads right to left.
bool item_above_or_before(const TextItem& a, const TextItem& b, bool right_to_left) {
    if (a.y > b.y) return true;
    if (b.y > a.y) return false;
    return right_to_left ? b.x < a.x : a.x < b.x;
}

// The cell's items and text: each marked content it names is taken once,
// however often the cell names it. None when the text would pass
// `text_left`, the bytes the table may still gather (which the cell's text
// is charged to).
std::optional<LaidCell> lay_out_cell(const StructCell& cell, std::span<const TextItem> items, const McidIndex& index,
                                     std::uint32_t page, std::size_t& text_left) {
    LaidCell laid;
    laid.is_header = cell.is_header;
    std::unordered_set<std::int64_t> taken;
    for (const auto& ref : cell.mcids) {
        if (ref.page != page || !taken.insert(ref.mcid).second) continue;
        index.append_items(ref.mcid, laid.items);
    }
    // A cell reads right to left by the one test of every stage.
    const bool right_to_left =
        reads_right_to_left(laid.items, [&](std::size_t i) -> std::string_view { return items[i].text; });
    sort_stably(laid.items.begin(), laid.items.end(),
                [&](std::size_t a, std::size_t b) { return item_above_or_before(items[a], items[b], right_to_left); });
    for (std::size_t k = 0; k < laid.items.size(); ++k) {
        const std::size_t i = laid.items[k];
        const std::size_t grown = (k > 0 ? 1 : 0) + items[i].text.size();
        if (grown > text_left) return std::nullopt;
        text_left -= grown;
        if (k > 0 && starts_cell_line(items[laid.items[k - 1]], items[i])) {
            append_cell_line(laid.text, items[i].text);
        } else {
            if (k > 0) laid.text += ' ';
            laid.text += items[i].text;
        }
        laid.left = std::fmin(laid.left.value_or(std::numeric_limits<float>::quiet_NaN()), items[i].x);
        laid.top = std::fmax(laid.top.value_or(std::numeric_limits<float>::quiet_NaN()), items[i].y);
    }
    return laid;
}

float row_top(const LaidRow& row) {
    std::optional<float> top;
    for (const auto& cell : row) {
        if (cell.top) top = top ? std::fmax(*top, *cell.top) : *cell.top;
    }
    return top.value_or(0.0f);
}

std::size_t cells_with_items(const LaidRow& row) {
    return static_cast<std::size_t>(
        std::count_if(row.begin(), row.end(), [](const LaidCell& cell) { return cell.left.has_value(); }));
}

// Per column, the left of that cell in the first row where it found items.
std::vector<float> first_column_positions(const std::vector<LaidRow>& rows, std::size_t columns) {
    std::vector<float> positions(columns, 0.0f);
    for (std::size_t c = 0; c < columns; ++c) {
        for (const auto& row : rows) {
            if (c < row.size() && row[c].left) {
                positions[c] = *row[c].left;
                break;
            }
        }
    }
    return positions;
}

DetectedTable tagged_layout(const std::vector<LaidRow>& rows, std::vector<float> positions, std::size_t columns) {
    CellGrid cells;
    std::vector<float> ys;
    std::vector<std::size_t> indices;
    for (const auto& row : rows) {
        std::vector<std::string> texts(columns);
        for (std::size_t c = 0; c < row.size(); ++c) {
            texts[c] = row[c].text;
            indices.insert(indices.end(), row[c].items.begin(), row[c].items.end());
        }
        cells.push_back(std::move(texts));
        ys.push_back(row_top(row));
    }
    sort_unique(indices);
    return new_detected_table(std::move(positions), std::move(ys), std::move(cells), std::move(indices));
}

// Adds values lying more than 18 from every position taken, until there
// are `columns` positions.
void add_distinct_positions(std::vector<float>& positions, std::span<const float> values, std::size_t columns) {
    for (const float value : values) {
        if (positions.size() >= columns) break;
        const bool distinct = std::all_of(positions.begin(), positions.end(),
                                          [value](float taken) { return std::fabs(value - taken) > kMinColumnSeparation; });
        if (distinct) positions.push_back(value);
    }
    sort_total(positions);
}

std::vector<float> aligned_column_positions(const std::vector<LaidRow>& rows, const std::vector<float>& first_positions,
                                            std::size_t columns) {
    const LaidRow* fullest = &rows.front();
    for (const auto& row : rows) {
        if (cells_with_items(row) >= cells_with_items(*fullest)) fullest = &row;
    }
    std::vector<float> positions;
    for (const auto& cell : *fullest) {
        if (cell.left && positions.size() < columns) positions.push_back(*cell.left);
    }
    if (positions.size() < columns) {
        std::vector<float> lefts;
        for (const auto& row : rows) {
            for (const auto& cell : row) {
                if (cell.left) lefts.push_back(*cell.left);
            }
        }
        sort_total(lefts);
        add_distinct_positions(positions, lefts, columns);
    }
    if (positions.size() < columns) add_distinct_positions(positions, first_positions, columns);
    if (positions.empty()) return first_positions;
    while (positions.size() < columns) positions.push_back(positions.back());
    return positions;
}

void append_to_column(std::string& cell, std::string_view text) {
    if (!cell.empty()) cell += ' ';
    cell += text;
}

DetectedTable aligned_layout(const std::vector<LaidRow>& rows, const std::vector<float>& positions) {
    CellGrid cells;
    std::vector<float> ys;
    std::vector<std::size_t> indices;
    for (const auto& row : rows) {
        std::vector<const LaidCell*> placed;
        std::vector<float> lefts;
        for (const auto& cell : row) {
            if (cell.left) placed.push_back(&cell), lefts.push_back(*cell.left);
        }
        const auto columns_of = align_positions_dp(lefts, positions);
        std::vector<std::string> texts(positions.size());
        for (std::size_t k = 0; k < placed.size() && k < columns_of.size(); ++k) {
            if (!placed[k]->text.empty()) append_to_column(texts[columns_of[k]], placed[k]->text);
            indices.insert(indices.end(), placed[k]->items.begin(), placed[k]->items.end());
        }
        cells.push_back(std::move(texts));
        ys.push_back(row_top(row));
    }
    sort_unique(indices);
    return new_detected_table(positions, std::move(ys), std::move(cells), std::move(indices));
}

struct HeaderLine {
    float y = 0.0f;
    std::vector<std::size_t> items;
};

// Untagged lines just above the table, nearest first, grouped by height.
std::vector<HeaderLine> header_candidate_lines(std::span<const TextItem> items, const DetectedTable& table) {
    const float top = table.rows.front();
    const float left = table.columns.front();
    const float right = table.columns.back();
    std::vector<HeaderLine> lines;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TextItem& item = items[i];
        if (std::binary_search(table.item_indices.begin(), table.item_indices.end(), i)) continue;
        if (trim(item.text).empty()) continue;
        const float rise = item.y - top;
        if (!(rise > 0.0f && rise <= kMaxHeaderRise && item.x >= left - kHeaderLeftReach &&
              item.x <= right + kHeaderRightReach))
            continue;
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const HeaderLine& l) { return std::fabs(l.y - item.y) < kHeaderLineTolerance; });
        if (line != lines.end()) line->items.push_back(i);
        else lines.push_back({item.y, {i}});
    }
    for (auto& line : lines) {
        sort_stably(line.items.begin(), line.items.end(),
                    [&](std::size_t a, std::size_t b) { return total_less(items[a].x, items[b].x); });
    }
    sort_stably(lines.begin(), lines.end(), [](const HeaderLine& a, const HeaderLine& b) { return total_less(a.y, b.y); });
    return lines;
}

std::vector<HeaderLine> accepted_header_lines(std::vector<HeaderLine> lines, float top) {
    std::vector<HeaderLine> accepted;
    if (lines.empty() || lines.front().y - top > kMaxFirstHeaderRise) return accepted;
    for (auto& line : lines) {
        if (accepted.size() == kMaxHeaderLines) break;
        if (!accepted.empty() && !(line.y - accepted.back().y <= kMaxHeaderLineGap)) break;
        accepted.push_back(std::move(line));
    }
    return accepted;
}

struct HeaderRows {
    std::vector<std::vector<std::string>> texts;  // per accepted line, nearest first
    std::vector<std::size_t> items;
    float y = 0.0f;
};

std::optional<HeaderRows> header_rows(std::span<const TextItem> items, const DetectedTable& aligned) {
    const std::size_t columns = aligned.columns.size();
    const auto lines = accepted_header_lines(header_candidate_lines(items, aligned), aligned.rows.front());
    if (lines.empty()) return std::nullopt;
    HeaderRows header;
    std::vector<bool> reached(columns, false);
    std::size_t nearest_reached = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const auto& line = lines[l];
        if (line.items.size() > columns) return std::nullopt;
        std::vector<float> xs;
        for (const std::size_t i : line.items) xs.push_back(items[i].x);
        const auto columns_of = align_positions_dp(xs, aligned.columns);
        std::vector<std::string> row(columns);
        std::vector<bool> line_reached(columns, false);
        for (std::size_t k = 0; k < line.items.size() && k < columns_of.size(); ++k) {
            const auto text = trim(items[line.items[k]].text);
            if (text.empty()) continue;
            append_to_column(row[columns_of[k]], text);
            header.items.push_back(line.items[k]);
            line_reached[columns_of[k]] = true;
            reached[columns_of[k]] = true;
        }
        if (l == 0) nearest_reached = static_cast<std::size_t>(std::count(line_reached.begin(), line_reached.end(), true));
        header.texts.push_back(std::move(row));
        header.y = l == 0 ? line.y : std::fmax(header.y, line.y);
    }
    const auto all_reached = static_cast<std::size_t>(std::count(reached.begin(), reached.end(), true));
    const std::size_t needed = columns >= kMinColumnsForMissingHeader ? columns - 1 : columns;
    if (nearest_reached < kMinNearestHeaderColumns || all_reached < needed) return std::nullopt;
    return header;
}

// Puts the header lines, highest first, as one row on top of the table.
void insert_header_row(DetectedTable& table, HeaderRows header) {
    std::vector<std::string> row(table.columns.size());
    for (auto line = header.texts.rbegin(); line != header.texts.rend(); ++line) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (!(*line)[c].empty()) append_to_column(row[c], (*line)[c]);
        }
    }
    table.cells.insert(table.cells.begin(), std::move(row));
    table.rows.insert(table.rows.begin(), header.y);
    table.item_indices.insert(table.item_indices.end(), header.items.begin(), header.items.end());
    sort_unique(table.item_indices);
}

std::optional<DetectedTable> detect_one_table(std::span<const TextItem> items, const StructTable& table,
                                              const McidIndex& index, std::uint32_t page) {
    std::vector<const StructRow*> selected;
    std::size_t columns = 0;
    for (const auto& row : table.rows) {
        if (!std::any_of(row.begin(), row.end(), [page](const StructCell& c) { return refers_to_page(c, page); })) continue;
        selected.push_back(&row);
        columns = std::max(columns, row.size());
    }
    if (selected.size() < 2 || columns <= 1) return std::nullopt;
    // Every row is padded to the widest one: a hostile width is refused.
    if (columns > quorvane::limits::pdf_struct_table_columns) return std::nullopt;

    std::vector<LaidRow> rows;
    std::size_t total = 0;
    std::size_t matched = 0;
    // Cells that name the same marked content could multiply its text
    // without bound: the table's text is bounded cell by cell.
    std::size_t text_left = quorvane::limits::pdf_struct_table_text_bytes;
    for (const StructRow* row : selected) {
        LaidRow laid;
        for (const auto& cell : *row) {
            std::optional<LaidCell> laid_cell = lay_out_cell(cell, items, index, page, text_left);
            if (!laid_cell) return std::nullopt;
            laid.push_back(std::move(*laid_cell));
            if (laid.back().left) ++matched;
            ++total;
        }
        rows.push_back(std::move(laid));
    }
    if (total == 0 || static_cast<float>(matched) / static_cast<float>(total) < kMinMatchedShare) return std::nullopt;

    const bool incomplete = std::any_of(rows.begin(), rows.end(),
                                        [columns](const LaidRow& row) { return cells_with_items(row) < columns; });
    const auto& first = rows.front();
    const auto headers = std::count_if(first.begin(), first.end(), [](const LaidCell& c) { return c.is_header; });
    const bool few_headers = 2 * static_cast<std::size_t>(headers) < first.size();
    const auto first_positions = first_column_positions(rows, columns);
    if (incomplete && few_headers && columns >= kMinAlignedColumns) {
        auto aligned = aligned_layout(rows, aligned_column_positions(rows, first_positions, columns));
        if (auto header = header_rows(items, aligned)) {
            insert_header_row(aligned, std::move(*header));
            return aligned;
        }
    }
    return tagged_layout(rows, first_positions, columns);
}

}  // namespace

std::vector<DetectedTable> detect_struct_tables(std::span<const TextItem> items, std::span<const StructTable> tables,
                                                std::uint32_t page) {
    const McidIndex index(items, page);
    std::vector<DetectedTable> found;
    for (const auto& table : tables) {
        if (auto detected = detect_one_table(items, table, index, page)) found.push_back(std::move(*detected));
    }
    return found;
}

std::vector<std::size_t> align_positions_dp(std::span<const float> values, std::span<const float> positions) {
    const std::size_t n = values.size();
    const std::size_t m = positions.size();
    std::vector<std::size_t> result;
    if (n == 0 || m == 0) return result;
    if (n >= m) {
        for (std::size_t j = 0; j < m; ++j) result.push_back(j);
        return result;
    }
    const std::size_t width = m + 1;
    std::vector<float> cost((n + 1) * width, std::numeric_limits<float>::infinity());
    std::vector<bool> take((n + 1) * width, false);
    std::fill(cost.begin(), cost.begin() + static_cast<std::ptrdiff_t>(width), 0.0f);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const float with = cost[(i - 1) * width + j - 1] + std::fabs(values[i - 1] - positions[j - 1]);
            const float without = cost[i * width + j - 1];
            if (with <= without) {
                cost[i * width + j] = with;
                take[i * width + j] = true;
            } else {
                cost[i * width + j] = without;
            }
        }
    }
    for (std::size_t i = n, j = m;;) {
        if (take[i * width + j]) {
            result.push_back(j - 1);
            --i;
        }
        if (i == 0 || j == 1) break;
        --j;
    }
    std::reverse(result.begin(), result.end());
    return result;
}

}  // namespace folioscope

#include "tables/unruled_body_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "layout/text_measures.hpp"
#include "tables/table_validators.hpp"

namespace folioscope {

namespace {

// Baselines closer than this share of the font size are one text line.
constexpr float kSameLineShare = 0.5f;
// An item reaching this many points past a column rule runs across it.
constexpr float kRuleCrossing = 1.0f;
// At least this many lines, half of them (numerator over denominator)
// holding text in two or more columns.
constexpr std::size_t kMinLines = 2;
constexpr std::size_t kRowLineNumerator = 1;
constexpr std::size_t kRowLineDenominator = 2;
// A cell longer than this many bytes is long; at most this share of the
// filled cells may be (running text makes long cells).
constexpr std::size_t kLongCellBytes = 40;
constexpr float kMaxLongCellShare = 0.1f;
// A line of a ruled row is a row of figures with this many cells of them.
constexpr std::size_t kMinFigureCells = 2;

struct BodyLine {
    float top = 0.0f;     // highest baseline of the line
    float bottom = 0.0f;  // lowest baseline of the line
    std::vector<std::size_t> bytes_by_column;
    std::vector<std::string> text_by_column;
};

std::optional<std::size_t> column_of(std::span<const float> columns, float x) {
    for (std::size_t c = 0; c + 1 < columns.size(); ++c) {
        if (x >= columns[c] && x < columns[c + 1]) return c;
    }
    return std::nullopt;
}

bool crosses_column_rule(const TextItem& item, std::span<const float> columns) {
    for (std::size_t c = 1; c + 1 < columns.size(); ++c) {
        if (item.x < columns[c] - kRuleCrossing && item.x + item.width > columns[c] + kRuleCrossing) return true;
    }
    return false;
}

// The text lines of one tall row, top first; nothing when an item runs
// across a column rule.
std::optional<std::vector<BodyLine>> body_lines(std::span<const TextItem> items, std::span<const std::size_t> placed,
                                                float top, float bottom, std::span<const float> columns) {
    std::vector<const TextItem*> inside;
    for (const std::size_t i : placed) {
        const TextItem& item = items[i];
        if (item.y <= top && item.y > bottom && !trim(item.text).empty()) inside.push_back(&item);
    }
    sort_stably(inside.begin(), inside.end(), [](const TextItem* a, const TextItem* b) { return total_less(b->y, a->y); });
    std::vector<BodyLine> lines;
    for (const TextItem* item : inside) {
        if (crosses_column_rule(*item, columns)) return std::nullopt;
        if (lines.empty() || lines.back().bottom - item->y > kSameLineShare * item->font_size) {
            lines.push_back({item->y, item->y, std::vector<std::size_t>(columns.size() - 1, 0),
                             std::vector<std::string>(columns.size() - 1)});
        }
        BodyLine& line = lines.back();
        line.bottom = std::fmin(line.bottom, item->y);
        if (auto column = column_of(columns, item->x + 0.5f * item->width)) {
            line.bytes_by_column[*column] += trim(item->text).size() + 1;
            std::string& text = line.text_by_column[*column];
            if (!text.empty()) text += ' ';
            text += trim(item->text);
        }
    }
    return lines;
}

bool lines_read_as_rows(const std::vector<BodyLine>& lines) {
    if (lines.size() < kMinLines) return false;
    std::size_t row_lines = 0;
    std::size_t filled = 0;
    std::size_t long_cells = 0;
    for (const BodyLine& line : lines) {
        std::size_t columns = 0;
        for (const std::size_t bytes : line.bytes_by_column) {
            if (bytes == 0) continue;
            ++columns;
            ++filled;
            if (bytes > kLongCellBytes) ++long_cells;
        }
        if (columns >= 2) ++row_lines;
    }
    if (row_lines * kRowLineDenominator < lines.size() * kRowLineNumerator) return false;
    return static_cast<float>(long_cells) <= kMaxLongCellShare * static_cast<float>(filled);
}

// Every line holds two or more cells of figures: each line is a row of
// the table (a label and its figures), not a line of a wrapped cell.
bool lines_hold_figures(const std::vector<BodyLine>& lines) {
    if (lines.size() < kMinLines) return false;
    return std::all_of(lines.begin(), lines.end(), [](const BodyLine& line) {
        return static_cast<std::size_t>(std::count_if(line.text_by_column.begin(), line.text_by_column.end(),
                                                      [](const std::string& text) { return is_numeric_cell(text); })) >=
               kMinFigureCells;
    });
}

void push_line_boundaries(const std::vector<BodyLine>& lines, std::vector<float>& bounds) {
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) bounds.push_back((lines[k].bottom + lines[k + 1].top) * 0.5f);
}

}  // namespace

std::optional<std::vector<float>> split_rows_of_figures(std::span<const TextItem> items,
                                                        std::span<const std::size_t> placed,
                                                        std::span<const float> rows, std::span<const float> columns) {
    if (rows.size() < 2 || columns.size() < 3) return std::nullopt;
    std::vector<float> split;
    bool any = false;
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        split.push_back(rows[r]);
        const auto lines = body_lines(items, placed, rows[r], rows[r + 1], columns);
        if (!lines || !lines_hold_figures(*lines)) continue;
        push_line_boundaries(*lines, split);
        any = true;
    }
    split.push_back(rows.back());
    if (!any) return std::nullopt;
    return split;
}

std::optional<std::vector<float>> split_unruled_rows(std::span<const TextItem> items,
                                                     std::span<const std::size_t> placed,
                                                     std::span<const float> rows, std::span<const float> columns,
                                                     float tall_share) {
    if (rows.size() < 2 || columns.size() < 3) return std::nullopt;
    const float height = rows.front() - rows.back();
    std::vector<float> split;
    bool any = false;
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        split.push_back(rows[r]);
        if (rows[r] - rows[r + 1] <= tall_share * height) continue;
        const auto lines = body_lines(items, placed, rows[r], rows[r + 1], columns);
        if (!lines || !lines_read_as_rows(*lines)) return std::nullopt;
        push_line_boundaries(*lines, split);
        any = true;
    }
    split.push_back(rows.back());
    if (!any) return std::nullopt;
    return split;
}

}  // namespace folioscope

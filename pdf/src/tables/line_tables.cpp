#include "pdf/tables/line_tables.hpp"

#include <algorithm>
#include <cmath>

#include "pdf/layout/text_measures.hpp"

namespace folioscope {

namespace {

constexpr float kMinRuleLength = 20.0f;
constexpr float kTanTwoDegrees = 0.03492077f;
constexpr float kBoundaryTolerance = 3.0f;
constexpr float kCellSlack = 2.0f;

struct Rulings {
    std::vector<RulingLine> horizontal;
    std::vector<RulingLine> vertical;
};

Rulings classify_segments(std::span<const PageSegment> segments, std::uint32_t page) {
    Rulings rulings;
    for (const auto& s : segments) {
        if (s.page != page) continue;
        const float dx = s.x2 - s.x1;
        const float dy = s.y2 - s.y1;
        if (std::sqrt(dx * dx + dy * dy) < kMinRuleLength) continue;
        if (std::fabs(dx) > 0.01f && std::fabs(dy) / std::fabs(dx) <= kTanTwoDegrees) {
            rulings.horizontal.push_back({(s.y1 + s.y2) * 0.5f, std::fmin(s.x1, s.x2), std::fmax(s.x1, s.x2)});
        } else if (std::fabs(dy) > 0.01f && std::fabs(dx) / std::fabs(dy) <= kTanTwoDegrees) {
            rulings.vertical.push_back({(s.x1 + s.x2) * 0.5f, std::fmin(s.y1, s.y2), std::fmax(s.y1, s.y2)});
        }
    }
    return rulings;
}

std::vector<float> positions_of(const std::vector<RulingLine>& lines) {
    std::vector<float> positions;
    positions.reserve(lines.size());
    for (const auto& line : lines) positions.push_back(line.position);
    return positions;
}

// Both directions need rules that run across a good part of the table.
bool has_long_rules(const Rulings& rulings, float width, float height) {
    const bool rows_ruled = count_long_rules(rulings.horizontal, width, 0.5f) > 2 ||
                            count_long_rules(rulings.horizontal, width, 0.15f) >= 6;
    const bool columns_ruled = count_long_rules(rulings.vertical, height, 0.3f) > 1 ||
                               count_long_rules(rulings.vertical, height, 0.1f) >= 4;
    return rows_ruled && columns_ruled;
}

// Five or more boundaries at (nearly) equal distances are a ruled form or
// lined paper rather than a table.
bool rows_evenly_spaced(const std::vector<float>& ys) {
    if (ys.size() <= 4) return false;
    const auto gaps = coord_gaps(ys);
    float sum = 0.0f;
    for (const float gap : gaps) sum += gap;
    const float mean = sum / static_cast<float>(gaps.size());
    if (!(mean > 0.1f)) return false;
    float squares = 0.0f;
    for (const float gap : gaps) squares += (gap - mean) * (gap - mean);
    const float deviation = std::sqrt(squares / static_cast<float>(gaps.size()));
    return deviation / mean < 0.02f;
}

bool grid_has_content(const PlacedCellGrid& grid, std::span<const TextItem> items, std::uint32_t page) {
    const auto& cells = grid.cells;
    std::size_t rows_with_text = 0;
    std::size_t cells_with_text = 0;
    std::vector<bool> column_has_text(cells.empty() ? 0 : cells.front().size(), false);
    for (const auto& row : cells) {
        bool any = false;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (row[c].empty()) continue;
            any = true;
            ++cells_with_text;
            column_has_text[c] = true;
        }
        if (any) ++rows_with_text;
    }
    if (rows_with_text < 2) return false;
    if (!cells.empty() && !cells.front().empty()) {
        const float filled = static_cast<float>(cells_with_text) /
                             static_cast<float>(cells.size() * cells.front().size());
        if (filled < 0.15f) return false;
    }
    if (std::count(column_has_text.begin(), column_has_text.end(), true) < 2) return false;
    const auto on_page = std::count_if(items.begin(), items.end(), [page](const TextItem& i) { return i.page == page; });
    if (on_page > 0 &&
        static_cast<float>(grid.item_indices.size()) / static_cast<float>(on_page) < 0.2f) {
        return false;
    }
    return true;
}

// The first cell index k with bounds[k] - 2 <= v <= bounds[k + 1] + 2 for
// ascending bounds (or, with `descending`, bounds[k + 1] - 2 <= v <=
// bounds[k] + 2 for descending ones). Bounds are sorted, so the first index
// whose far edge reaches v is the only candidate.
std::optional<std::size_t> cell_index(std::span<const float> bounds, float v, bool descending) {
    if (bounds.size() < 2) return std::nullopt;
    const std::size_t cells = bounds.size() - 1;
    std::size_t lo = 0;
    std::size_t hi = cells;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const bool far_edge_reached = descending ? bounds[mid + 1] - kCellSlack <= v : v <= bounds[mid + 1] + kCellSlack;
        if (far_edge_reached) hi = mid;
        else lo = mid + 1;
    }
    if (lo == cells) return std::nullopt;
    const bool near_edge_holds = descending ? v <= bounds[lo] + kCellSlack : bounds[lo] - kCellSlack <= v;
    if (!near_edge_holds) return std::nullopt;
    return lo;
}

}  // namespace

std::vector<float> dedup_coords(std::span<const float> values, float tolerance) {
    std::vector<float> kept(values.begin(), values.end());
    sort_total(kept);
    // Keep, in place, each value more than `tolerance` past the last one kept.
    std::size_t count = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (count == 0 || kept[k] - kept[count - 1] > tolerance) kept[count++] = kept[k];
    }
    kept.resize(count);
    return kept;
}

PlacedCellGrid build_cell_grid(std::span<const TextItem> items, std::span<const float> columns,
                               std::span<const float> rows, std::uint32_t page) {
    PlacedCellGrid grid;
    const std::size_t column_count = columns.size() < 2 ? 0 : columns.size() - 1;
    const std::size_t row_count = rows.size() < 2 ? 0 : rows.size() - 1;
    // The placed items grouped by cell in one list: cell c's items are
    // by_cell[starts[c]] up to by_cell[starts[c + 1]], in input order.
    std::vector<std::size_t> cell_of;
    std::vector<std::size_t> starts(row_count * column_count + 1, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TextItem& item = items[i];
        if (item.page != page) continue;
        // A baseline above the top boundary belongs to text set over the
        // table (the last line of a paragraph), not to its first row.
        if (!rows.empty() && item.y > rows.front()) continue;
        const auto column = cell_index(columns, item.x + 0.5f * item.width, false);
        const auto row = cell_index(rows, item.y, true);
        if (!column || !row) continue;
        cell_of.push_back(*row * column_count + *column);
        ++starts[cell_of.back() + 1];
        grid.item_indices.push_back(i);
    }
    for (std::size_t cell = 0; cell + 1 < starts.size(); ++cell) starts[cell + 1] += starts[cell];
    std::vector<std::size_t> by_cell(cell_of.size());
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t k = 0; k < cell_of.size(); ++k) by_cell[next[cell_of[k]]++] = grid.item_indices[k];
    grid.cells.assign(row_count, std::vector<std::string>(column_count));
    for (std::size_t cell = 0; cell + 1 < starts.size(); ++cell) {
        const auto members = std::span(by_cell).subspan(starts[cell], starts[cell + 1] - starts[cell]);
        sort_stably(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
            if (items[a].y > items[b].y) return true;
            if (items[b].y > items[a].y) return false;
            return items[a].x < items[b].x;
        });
        std::string& text = grid.cells[cell / column_count][cell % column_count];
        for (const std::size_t i : members) {
            const auto t = trim_text(items[i].text);
            if (t.empty()) continue;
            if (!text.empty()) text += ' ';
            text += t;
        }
    }
    return grid;
}

std::vector<float> coord_gaps(std::span<const float> values) {
    std::vector<float> gaps;
    for (std::size_t i = 0; i + 1 < values.size(); ++i) gaps.push_back(std::fabs(values[i] - values[i + 1]));
    return gaps;
}

std::size_t count_long_rules(std::span<const RulingLine> lines, float reference, float share) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const RulingLine& line) {
        return line.end - line.start > share * reference;
    }));
}

std::vector<DetectedTable> detect_line_tables(std::span<const TextItem> items, std::span<const PageSegment> segments,
                                              std::uint32_t page) {
    const Rulings rulings = classify_segments(segments, page);
    if (rulings.horizontal.size() < 3 || rulings.vertical.size() < 2) return {};
    auto ys = dedup_coords(positions_of(rulings.horizontal), kBoundaryTolerance);
    const auto xs = dedup_coords(positions_of(rulings.vertical), kBoundaryTolerance);
    if (ys.size() < 3 || ys.size() > 80 || xs.size() < 3 || xs.size() > 21) return {};
    const float width = xs.back() - xs.front();
    const float height = std::fabs(ys.back() - ys.front());
    if (!(width >= 50.0f) || !(height >= 20.0f) || (width > 500.0f && height > 700.0f)) return {};
    if (!has_long_rules(rulings, width, height)) return {};
    std::reverse(ys.begin(), ys.end());
    auto grid = build_cell_grid(items, xs, ys, page);
    if (!grid_has_content(grid, items, page) || rows_evenly_spaced(ys)) return {};
    std::vector<float> tops(ys.begin(), ys.end() - 1);
    std::vector<DetectedTable> tables;
    tables.push_back(new_detected_table(xs, std::move(tops), std::move(grid.cells), std::move(grid.item_indices)));
    return tables;
}

}  // namespace folioscope

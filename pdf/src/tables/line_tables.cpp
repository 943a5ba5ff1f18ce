#include "tables/line_tables.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "layout/text_measures.hpp"
#include "tables/cell_lines.hpp"
#include "tables/cell_pieces.hpp"
#include "tables/number_columns.hpp"
#include "tables/unruled_body_rows.hpp"
#include "text/char_classes.hpp"

namespace folioscope {

namespace {

// Rules shorter than this, in points, are no table rules.
constexpr float kMinRuleLength = 20.0f;
// A segment within two degrees of the axis is horizontal or vertical.
constexpr float kTanTwoDegrees = 0.03492077f;
// Rules this close, in points, are one boundary.
constexpr float kBoundaryTolerance = 3.0f;
// An item this far outside a cell, in points, still lies in it.
constexpr float kCellSlack = 2.0f;
// A segment must run further than this along its axis, in points.
constexpr float kMinAxisRun = 0.01f;
// Rows are ruled by at least this many rules over the long share of the
// width, or at least this many over the short share...
constexpr std::size_t kMinLongRowRules = 3;
constexpr float kLongRowRuleShare = 0.5f;
constexpr std::size_t kMinShortRowRules = 6;
constexpr float kShortRowRuleShare = 0.15f;
// ...and columns likewise over the height.
constexpr std::size_t kMinLongColumnRules = 2;
constexpr float kLongColumnRuleShare = 0.3f;
constexpr std::size_t kMinShortColumnRules = 4;
constexpr float kShortColumnRuleShare = 0.1f;
// More boundaries than this, with a mean gap over the floor in points and a
// spread under this share of it, are evenly spaced.
constexpr std::size_t kMaxUnevenBoundaries = 4;
constexpr float kMinMeanGap = 0.1f;
constexpr float kMaxGapDeviation = 0.02f;
// A grid with content has text in at least this many rows and columns, at
// least this share of its cells filled and this share of the page's items.
constexpr std::size_t kMinTextRows = 2;
constexpr std::ptrdiff_t kMinTextColumns = 2;
constexpr float kMinFilledShare = 0.15f;
constexpr float kMinItemShare = 0.2f;
// At least this share of a grid's columns hold text in some row.
constexpr float kMinTextColumnShare = 0.5f;
// A row over this share of the grid's height may frame unruled rows.
constexpr float kTallRowShare = 0.5f;
// A grid has from the minimum to the maximum number of row and column
// boundaries, and rules enough in both directions to make one.
constexpr std::size_t kMinHorizontalRules = 3;
constexpr std::size_t kMinVerticalRules = 2;
constexpr std::size_t kMinRowBounds = 3;
constexpr std::size_t kMaxRowBounds = 80;
constexpr std::size_t kMinColumnBounds = 3;
constexpr std::size_t kMaxColumnBounds = 21;
// A grid is at least this wide and high in points, and not both wider and
// higher than the page-sized limits.
constexpr float kMinGridWidth = 50.0f;
constexpr float kMinGridHeight = 20.0f;
constexpr float kPageSizedWidth = 500.0f;
constexpr float kPageSizedHeight = 700.0f;
// Pieces of one rule: at most this far apart across the line, and at most
// this far apart along it.
constexpr float kSameLine = 0.5f;
constexpr float kPieceGap = 1.0f;
constexpr std::size_t kMaxRulePairs = 1'000'000;

struct Rulings {
    std::vector<RulingLine> horizontal;
    std::vector<RulingLine> vertical;
};

// Cell borders drawn one cell at a time are pieces of one rule: pieces on
// one line (positions within half a point) that touch or overlap along it
// are joined, so that a rule is judged by its whole length.
std::vector<RulingLine> joined_pieces(std::vector<RulingLine> pieces) {
    sort_stably(pieces.begin(), pieces.end(), [](const RulingLine& a, const RulingLine& b) {
        return a.position < b.position;
    });
    std::vector<RulingLine> joined;
    std::size_t first = 0;
    while (first < pieces.size()) {
        std::size_t last = first + 1;
        while (last < pieces.size() && pieces[last].position - pieces[last - 1].position <= kSameLine) ++last;
        const auto line = std::span(pieces).subspan(first, last - first);
        sort_stably(line.begin(), line.end(), [](const RulingLine& a, const RulingLine& b) { return a.start < b.start; });
        joined.push_back(line.front());
        for (const RulingLine& piece : line.subspan(1)) {
            RulingLine& open = joined.back();
            if (piece.start <= open.end + kPieceGap) open.end = std::fmax(open.end, piece.end);
            else joined.push_back(piece);
        }
        first = last;
    }
    return joined;
}

Rulings classify_segments(std::span<const PageSegment> segments, std::uint32_t page) {
    Rulings pieces;
    for (const auto& s : segments) {
        if (s.page != page) continue;
        if (!std::isfinite(s.x1) || !std::isfinite(s.y1) || !std::isfinite(s.x2) || !std::isfinite(s.y2)) continue;
        const float dx = s.x2 - s.x1;
        const float dy = s.y2 - s.y1;
        if (std::fabs(dx) > kMinAxisRun && std::fabs(dy) / std::fabs(dx) <= kTanTwoDegrees) {
            pieces.horizontal.push_back({(s.y1 + s.y2) * 0.5f, std::fmin(s.x1, s.x2), std::fmax(s.x1, s.x2)});
        } else if (std::fabs(dy) > kMinAxisRun && std::fabs(dx) / std::fabs(dy) <= kTanTwoDegrees) {
            pieces.vertical.push_back({(s.x1 + s.x2) * 0.5f, std::fmin(s.y1, s.y2), std::fmax(s.y1, s.y2)});
        }
    }
    Rulings rulings;
    const auto too_short = [](const RulingLine& line) { return line.end - line.start < kMinRuleLength; };
    rulings.horizontal = joined_pieces(std::move(pieces.horizontal));
    rulings.vertical = joined_pieces(std::move(pieces.vertical));
    std::erase_if(rulings.horizontal, too_short);
    std::erase_if(rulings.vertical, too_short);
    return rulings;
}

std::vector<float> positions_of(const std::vector<RulingLine>& lines) {
    std::vector<float> positions;
    positions.reserve(lines.size());
    for (const auto& line : lines) positions.push_back(line.position);
    return positions;
}

// Both directions need rules that run across a good part of the table.
// The open sides of a table without a frame at its sides (`open_sides`,
// 0 to 2) stand for column rules over the whole height.
bool has_long_rules(const Rulings& rulings, float width, float height, std::size_t open_sides) {
    const bool rows_ruled = count_long_rules(rulings.horizontal, width, kLongRowRuleShare) >= kMinLongRowRules ||
                            count_long_rules(rulings.horizontal, width, kShortRowRuleShare) >= kMinShortRowRules;
    const bool columns_ruled =
        count_long_rules(rulings.vertical, height, kLongColumnRuleShare) + open_sides >= kMinLongColumnRules ||
                               count_long_rules(rulings.vertical, height, kShortColumnRuleShare) >= kMinShortColumnRules;
    return rows_ruled && columns_ruled;
}

// Five or more boundaries at (nearly) equal distances are a ruled form or
// lined paper rather than a table.
bool rows_evenly_spaced(const std::vector<float>& ys) {
    if (ys.size() <= kMaxUnevenBoundaries) return false;
    const auto gaps = coord_gaps(ys);
    float sum = 0.0f;
    for (const float gap : gaps) sum += gap;
    const float mean = sum / static_cast<float>(gaps.size());
    if (!(mean > kMinMeanGap)) return false;
    float squares = 0.0f;
    for (const float gap : gaps) squares += (gap - mean) * (gap - mean);
    const float deviation = std::sqrt(squares / static_cast<float>(gaps.size()));
    return deviation / mean < kMaxGapDeviation;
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
    if (rows_with_text < kMinTextRows) return false;
    if (!cells.empty() && !cells.front().empty()) {
        const float filled = static_cast<float>(cells_with_text) /
                             static_cast<float>(cells.size() * cells.front().size());
        if (filled < kMinFilledShare) return false;
    }
    if (std::count(column_has_text.begin(), column_has_text.end(), true) < kMinTextColumns) return false;
    // A grid of data is a table however little of the page's text it
    // takes: one of several tables on a page of prose.
    if (reads_as_data_grid(cells)) return true;
    const auto on_page = std::count_if(items.begin(), items.end(), [page](const TextItem& i) { return i.page == page; });
    if (on_page > 0 &&
        static_cast<float>(grid.item_indices.size()) / static_cast<float>(on_page) < kMinItemShare) {
        return false;
    }
    return true;
}

// Whether most of the grid's columns hold no text in any row: the rules
// are a drawing (a plot's frame and its steep curve, a diagram's boxes and
// connectors) with a few labels among them, not the columns of a table.
bool mostly_empty_columns(const CellGrid& cells) {
    if (cells.empty()) return false;
    const std::size_t columns = cells.front().size();
    std::size_t with_text = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        const bool any = std::any_of(cells.begin(), cells.end(), [c](const std::vector<std::string>& row) {
            return c < row.size() && !row[c].empty();
        });
        if (any) ++with_text;
    }
    return static_cast<float>(with_text) < kMinTextColumnShare * static_cast<float>(columns);
}

// Whether one row of the grid holds over half its height and many lines of
// text: the rules frame a header and a borderless body, whose rows the
// rules do not separate, so the grid is not the table's row structure.
bool frames_unruled_rows(std::span<const TextItem> items, std::span<const std::size_t> placed,
                         std::span<const float> rows) {
    constexpr std::size_t kManyLines = 6;
    const float height = rows.front() - rows.back();
    std::vector<std::vector<float>> baselines(rows.size() - 1);
    for (const std::size_t i : placed) {
        if (auto row = cell_index(rows, items[i].y, true)) baselines[*row].push_back(items[i].y);
    }
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        if (rows[r] - rows[r + 1] <= kTallRowShare * height) continue;
        if (dedup_coords(baselines[r], kBoundaryTolerance).size() >= kManyLines) return true;
    }
    return false;
}

// The column boundaries with the table's open sides closed: where the rows'
// rules run on past the outermost column rule (a table with no frame at its
// sides), the outermost column reaches to where they end.
std::vector<float> open_side_columns(std::vector<float> xs, const Rulings& rulings) {
    if (xs.empty() || rulings.horizontal.empty()) return xs;
    float left = rulings.horizontal.front().start;
    float right = rulings.horizontal.front().end;
    for (const RulingLine& line : rulings.horizontal) {
        left = std::fmin(left, line.start);
        right = std::fmax(right, line.end);
    }
    if (left < xs.front() - kBoundaryTolerance) xs.insert(xs.begin(), left);
    if (right > xs.back() + kBoundaryTolerance) xs.push_back(right);
    return xs;
}

PlacedCellGrid place_in_cells(std::span<const TextItem> items, std::span<const float> columns,
                              std::span<const float> rows, std::uint32_t page, std::span<const RulingLine> cut_rules);

// The table ruled by one grid of rules, if the grid is one and holds text.
std::optional<DetectedTable> grid_table(std::span<const TextItem> items, const Rulings& rulings, std::uint32_t page,
                                        std::vector<std::size_t>* drawing_items) {
    if (rulings.horizontal.size() < kMinHorizontalRules || rulings.vertical.empty()) return std::nullopt;
    auto ys = dedup_coords(positions_of(rulings.horizontal), kBoundaryTolerance);
    const auto ruled_xs = dedup_coords(positions_of(rulings.vertical), kBoundaryTolerance);
    const auto xs = open_side_columns(ruled_xs, rulings);
    const std::size_t open_sides = xs.size() - ruled_xs.size();
    if (rulings.vertical.size() + open_sides < kMinVerticalRules) return std::nullopt;
    if (ys.size() < kMinRowBounds || ys.size() > kMaxRowBounds || xs.size() < kMinColumnBounds ||
        xs.size() > kMaxColumnBounds)
        return std::nullopt;
    const float width = xs.back() - xs.front();
    const float height = std::fabs(ys.back() - ys.front());
    if (!(width >= kMinGridWidth) || !(height >= kMinGridHeight) || (width > kPageSizedWidth && height > kPageSizedHeight))
        return std::nullopt;
    if (!has_long_rules(rulings, width, height, open_sides)) return std::nullopt;
    std::reverse(ys.begin(), ys.end());
    auto grid = place_in_cells(items, xs, ys, page, rulings.vertical);
    if (mostly_empty_columns(grid.cells)) {
        if (drawing_items) drawing_items->insert(drawing_items->end(), grid.item_indices.begin(), grid.item_indices.end());
        return std::nullopt;
    }
    if (!grid_has_content(grid, items, page)) return std::nullopt;
    // Rows of equal height are lined paper or a ruled form, unless the grid
    // holds data: then they are a table of one-line rows. A grid of a
    // single column rule and open sides needs its data too.
    const bool data = reads_as_data_grid(grid.cells);
    if (!data && (rows_evenly_spaced(ys) || rulings.vertical.size() < kMinVerticalRules)) return std::nullopt;
    if (frames_unruled_rows(items, grid.item_indices, ys)) {
        // A frame around running text is no table; a frame whose tall row
        // holds one line per table row is an exhibit with unruled body rows.
        auto split = split_unruled_rows(items, grid.item_indices, ys, xs, kTallRowShare);
        if (!split) return std::nullopt;
        ys = std::move(*split);
        grid = place_in_cells(items, xs, ys, page, rulings.vertical);
    }
    if (auto split = split_rows_of_figures(items, grid.item_indices, ys, xs)) {
        ys = std::move(*split);
        grid = place_in_cells(items, xs, ys, page, rulings.vertical);
    }
    std::vector<float> tops(ys.begin(), ys.end() - 1);
    return new_detected_table(xs, std::move(tops), std::move(grid.cells), std::move(grid.item_indices));
}

// Whether a horizontal and a vertical rule meet (cross, or one ends on the
// other), within the boundary tolerance.
bool rules_meet(const RulingLine& horizontal, const RulingLine& vertical) {
    return vertical.position >= horizontal.start - kBoundaryTolerance &&
           vertical.position <= horizontal.end + kBoundaryTolerance &&
           horizontal.position >= vertical.start - kBoundaryTolerance &&
           horizontal.position <= vertical.end + kBoundaryTolerance;
}

std::size_t root_of(std::vector<std::size_t>& parent, std::size_t k) {
    while (parent[k] != k) {
        parent[k] = parent[parent[k]];
        k = parent[k];
    }
    return k;
}

// The page's rules grouped into grids: rules joined through their meeting
// points. A table's boundaries come from its own grid only, so a rule that
// meets none of its rules (a lone rule under a paragraph, the rules of
// another table) neither stretches it nor merges with it. Rules meeting no
// rule of the other direction belong to no grid.
std::vector<Rulings> joined_grids(const Rulings& rulings) {
    const std::size_t h_count = rulings.horizontal.size();
    std::vector<std::size_t> vertical_order(rulings.vertical.size());
    for (std::size_t v = 0; v < vertical_order.size(); ++v) vertical_order[v] = v;
    sort_stably(vertical_order.begin(), vertical_order.end(), [&](std::size_t a, std::size_t b) {
        return rulings.vertical[a].position < rulings.vertical[b].position;
    });
    std::vector<std::size_t> parent(h_count + rulings.vertical.size());
    for (std::size_t k = 0; k < parent.size(); ++k) parent[k] = k;
    std::vector<bool> joined(parent.size(), false);
    for (std::size_t h = 0; h < h_count; ++h) {
        const RulingLine& horizontal = rulings.horizontal[h];
        auto it = std::partition_point(vertical_order.begin(), vertical_order.end(), [&](std::size_t v) {
            return rulings.vertical[v].position < horizontal.start - kBoundaryTolerance;
        });
        for (; it != vertical_order.end(); ++it) {
            const RulingLine& vertical = rulings.vertical[*it];
            if (vertical.position > horizontal.end + kBoundaryTolerance) break;
            if (!rules_meet(horizontal, vertical)) continue;
            parent[root_of(parent, h)] = root_of(parent, h_count + *it);
            joined[h] = joined[h_count + *it] = true;
        }
    }
    std::vector<Rulings> grids;
    std::vector<std::size_t> grid_of_root(parent.size(), parent.size());
    for (std::size_t k = 0; k < parent.size(); ++k) {
        if (!joined[k]) continue;
        const std::size_t root = root_of(parent, k);
        if (grid_of_root[root] == parent.size()) {
            grid_of_root[root] = grids.size();
            grids.emplace_back();
        }
        Rulings& grid = grids[grid_of_root[root]];
        if (k < h_count) grid.horizontal.push_back(rulings.horizontal[k]);
        else grid.vertical.push_back(rulings.vertical[k - h_count]);
    }
    // Grids in reading order: the highest top rule first.
    const auto top_of = [](const Rulings& grid) {
        float top = grid.horizontal.empty() ? 0.0f : grid.horizontal.front().position;
        for (const RulingLine& line : grid.horizontal) top = std::fmax(top, line.position);
        return top;
    };
    sort_stably(grids.begin(), grids.end(), [&](const Rulings& a, const Rulings& b) { return top_of(a) > top_of(b); });
    return grids;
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

std::optional<std::size_t> cell_index(std::span<const float> bounds, float v, bool descending) {
    if (bounds.size() < 2) return std::nullopt;
    const std::size_t cells = bounds.size() - 1;
    // Bounds are sorted, so the first index whose far edge reaches v is the
    // only candidate.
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

namespace {

// Whether a column boundary lies inside the item's width (the boundaries
// ascending).
bool boundary_inside(std::span<const float> columns, const TextItem& item) {
    const auto after_left = std::upper_bound(columns.begin(), columns.end(), item.x);
    return after_left != columns.end() && *after_left < item.x + item.width;
}

// The positions of the column rules that cross an item's baseline.
std::vector<float> rules_across(const TextItem& item, std::span<const RulingLine> rules) {
    std::vector<float> positions;
    for (const RulingLine& rule : rules) {
        if (rule.start - kCellSlack <= item.y && item.y <= rule.end + kCellSlack) positions.push_back(rule.position);
    }
    std::sort(positions.begin(), positions.end());
    return positions;
}

// The cell grid. An item whose words run over one of `cut_rules` (column
// rules drawn through its line; none for boundaries that are not drawn) is
// placed as its pieces, each in its own cell; a spanning cell, which no
// rule crosses, keeps its text whole.
PlacedCellGrid place_in_cells(std::span<const TextItem> items, std::span<const float> columns,
                              std::span<const float> rows, std::uint32_t page, std::span<const RulingLine> cut_rules) {
    PlacedCellGrid grid;
    const std::size_t column_count = columns.size() < 2 ? 0 : columns.size() - 1;
    const std::size_t row_count = rows.size() < 2 ? 0 : rows.size() - 1;
    // An item whose words run over a column rule is placed as its pieces,
    // numbered after the items: placement k is items[k], or pieces[k - n].
    std::vector<TextItem> pieces;
    const auto placed_item = [&](std::size_t k) -> const TextItem& {
        return k < items.size() ? items[k] : pieces[k - items.size()];
    };
    // The placements grouped by cell in one list: cell c's placements are
    // by_cell[starts[c]] up to by_cell[starts[c + 1]], in input order.
    std::vector<std::size_t> cell_of;
    std::vector<std::size_t> placements;
    std::vector<std::size_t> starts(row_count * column_count + 1, 0);
    // A piece of an item cut at the column rules that runs past the outer
    // rule of the grid joins the outer cell of its row (`to_outer_cell`):
    // the grid takes the item, so a piece left out would lose its words.
    const auto place = [&](const TextItem& item, std::size_t k, bool to_outer_cell) {
        float middle = item.x + 0.5f * item.width;
        if (to_outer_cell && columns.size() >= 2) middle = std::clamp(middle, columns.front(), columns.back());
        const auto column = cell_index(columns, middle, false);
        const auto row = cell_index(rows, item.y, true);
        if (!column || !row) return false;
        cell_of.push_back(*row * column_count + *column);
        ++starts[cell_of.back() + 1];
        placements.push_back(k);
        return true;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TextItem& item = items[i];
        if (item.page != page) continue;
        // A baseline above the top boundary belongs to text set over the
        // table (the last line of a paragraph), not to its first row.
        if (!rows.empty() && item.y > rows.front()) continue;
        std::vector<TextItem> parts;
        if (!cut_rules.empty() && boundary_inside(columns, item)) {
            parts = pieces_across_columns(item, rules_across(item, cut_rules));
        }
        bool placed = false;
        if (parts.empty()) {
            placed = place(item, i, false);
        } else {
            for (TextItem& part : parts) {
                pieces.push_back(std::move(part));
                placed = place(pieces.back(), items.size() + pieces.size() - 1, true) || placed;
            }
        }
        if (placed) grid.item_indices.push_back(i);
    }
    for (std::size_t cell = 0; cell + 1 < starts.size(); ++cell) starts[cell + 1] += starts[cell];
    std::vector<std::size_t> by_cell(cell_of.size());
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t k = 0; k < cell_of.size(); ++k) by_cell[next[cell_of[k]]++] = placements[k];
    grid.cells.assign(row_count, std::vector<std::string>(column_count));
    for (std::size_t cell = 0; cell + 1 < starts.size(); ++cell) {
        const auto members = std::span(by_cell).subspan(starts[cell], starts[cell + 1] - starts[cell]);
        // The words of a line of a cell that reads right to left (the one
        // test of every stage) go from right to left.
        const bool right_to_left =
            reads_right_to_left(members, [&](std::size_t k) -> std::string_view { return placed_item(k).text; });
        sort_stably(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
            const TextItem& first = placed_item(a);
            const TextItem& second = placed_item(b);
            if (first.y > second.y) return true;
            if (second.y > first.y) return false;
            return right_to_left ? second.x < first.x : first.x < second.x;
        });
        std::string& text = grid.cells[cell / column_count][cell % column_count];
        std::optional<std::size_t> previous;
        for (const std::size_t k : members) {
            const auto t = trim(placed_item(k).text);
            if (t.empty()) continue;
            if (previous && starts_cell_line(placed_item(*previous), placed_item(k))) {
                append_cell_line(text, t);
            } else {
                if (!text.empty()) text += ' ';
                text += t;
            }
            previous = k;
        }
    }
    return grid;
}

}  // namespace

PlacedCellGrid build_cell_grid(std::span<const TextItem> items, std::span<const float> columns,
                               std::span<const float> rows, std::uint32_t page) {
    return place_in_cells(items, columns, rows, page, {});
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
                                              std::uint32_t page, std::vector<std::size_t>* drawing_items) {
    const Rulings rulings = classify_segments(segments, page);
    if (rulings.horizontal.size() < kMinHorizontalRules || rulings.vertical.empty()) return {};
    // A page of this many rules in both directions is a drawing, not tables,
    // and meeting every rule with every other would cost too much.
    if (rulings.horizontal.size() * rulings.vertical.size() > kMaxRulePairs) return {};
    std::vector<DetectedTable> tables;
    for (const Rulings& grid : joined_grids(rulings)) {
        if (auto table = grid_table(items, grid, page, drawing_items)) tables.push_back(std::move(*table));
    }
    return tables;
}

}  // namespace folioscope

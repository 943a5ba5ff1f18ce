#include "tables/number_columns.hpp"

#include <algorithm>
#include <cstddef>

#include "layout/text_measures.hpp"
#include "text/figures.hpp"

namespace folioscope {

namespace {

// A column of figures has them in at least this share of the body rows.
constexpr float kMinFigureRowShare = 0.5f;
// A grid of data has text in at least this share of its cells.
constexpr float kMinDataFilledShare = 0.5f;

}  // namespace

bool is_figure_cell(std::string_view text) {
    return is_figure(trim(text), kSpacedBracketSigns);
}

bool has_figure_column(const CellGrid& cells) {
    if (cells.size() < 2) return false;
    const std::size_t body_rows = cells.size() - 1;
    const std::size_t columns = cells.front().size();
    for (std::size_t c = 0; c < columns; ++c) {
        std::size_t figures = 0;
        for (std::size_t r = 1; r < cells.size(); ++r) {
            if (c < cells[r].size() && is_figure_cell(cells[r][c])) ++figures;
        }
        if (figures > 0 && static_cast<float>(figures) >= kMinFigureRowShare * static_cast<float>(body_rows)) return true;
    }
    return false;
}

bool reads_as_data_grid(const CellGrid& cells) {
    std::size_t total = 0;
    std::size_t filled = 0;
    for (const auto& row : cells) {
        total += row.size();
        filled += static_cast<std::size_t>(std::count_if(row.begin(), row.end(), [](const std::string& cell) {
            return !trim(cell).empty();
        }));
    }
    if (total == 0 || static_cast<float>(filled) < kMinDataFilledShare * static_cast<float>(total)) return false;
    return has_figure_column(cells);
}

}  // namespace folioscope

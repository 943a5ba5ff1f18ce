#pragma once
// Whether a grid of cell texts holds a column of figures: the mark of a
// data table, which a ruled form, lined paper or a framed note lack.
#include <string_view>

#include "tables/detected_table.hpp"

namespace folioscope {

// A figure as tables print it: digits with grouping spaces, commas or
// points, a sign, a per cent sign or brackets ("15 455", "(3.2)", "-4%").
bool is_figure_cell(std::string_view text);

// Whether some column holds a figure in at least half of the rows below
// the first (the header), and in one of them at least.
bool has_figure_column(const CellGrid& cells);

// A grid of data: a column of figures, and text in at least half of its
// cells (the labels of a plot's axes framed by its rules fill few).
bool reads_as_data_grid(const CellGrid& cells);

}  // namespace folioscope

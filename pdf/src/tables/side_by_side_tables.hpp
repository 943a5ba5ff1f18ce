#pragma once
// Tables set side by side. Small tables printed next to each other (a label
// column and a figure column each) read as one wide alignment grid; when
// their rows do not line up, that grid's rows take in lines of several
// rows of one table, so each table is read on its own instead.
#include <cstddef>
#include <span>
#include <vector>

#include "tables/alignment_grid.hpp"

namespace folioscope {

// A candidate placed in a column of the grid.
struct ColumnPiece {
    std::size_t candidate = 0;
    std::size_t column = 0;
};

// The x positions, left to right, where the grid's columns part into tables
// of their own: an empty gutter between two columns that no candidate
// crosses, the lines of the two columns mostly not level with each other,
// and at least two columns on each side. Empty when the grid is one table.
std::vector<float> side_by_side_cuts(std::span<const AlignmentCandidate> candidates,
                                     std::span<const ColumnPiece> pieces, std::size_t column_count);

}  // namespace folioscope

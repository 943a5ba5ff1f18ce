#pragma once
// A borderless table recognised from the alignment of its text pieces alone.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "tables/detected_table.hpp"

namespace folioscope {

// One text piece offered to the grid: the caller's number for it and the
// piece itself.
struct AlignmentCandidate {
    std::size_t index = 0;
    const TextItem* item = nullptr;
};

// The table formed by the candidates, or nothing: columns are clusters of x,
// rows clusters of y, leading title and label rows are cut off, and the grid
// must pass the table validators. `strict` (body-size text) asks more of the
// columns, the coverage and the filled rows. `item_indices` of the table are
// the candidates' `index` values, in input order.
std::optional<DetectedTable> build_alignment_grid(std::span<const AlignmentCandidate> candidates, bool strict);

// The tables formed by the candidates: one grid as above, or, when the grid
// holds tables set side by side whose rows do not line up, a grid for each.
std::vector<DetectedTable> build_alignment_grids(std::span<const AlignmentCandidate> candidates, bool strict);

}  // namespace folioscope

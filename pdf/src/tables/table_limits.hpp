#pragma once
// Bounds that keep the table detectors linear-ish on hostile pages. None of
// them is reached by a real page: a page is at most 14,400 units high, and
// rows closer than 6 units are merged, so a real grid has far fewer bands.
#include <cstddef>
#include <cstdint>

namespace folioscope::table_limits {

// Touch tests that one grouping of rectangles may make. Past it the grouping
// stops and keeps the groups gathered so far.
inline constexpr std::uint64_t touch_tests = 20'000'000;

// A rectangle grid with more row bands, or more cells, is not a table.
inline constexpr std::size_t grid_row_bands = 2'400;
inline constexpr std::size_t grid_cells = 120'000;

// Work (cluster pairs, line pairs) the alignment detector may spend on one
// group of pieces before it gives the group up.
inline constexpr std::uint64_t alignment_work = 50'000'000;

}  // namespace folioscope::table_limits

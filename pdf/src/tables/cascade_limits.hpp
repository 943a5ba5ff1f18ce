#pragma once
// Bounds of the table cascade that only hostile pages reach.
#include <cstddef>

namespace folioscope::cascade_limits {

// A rectangle-cluster grid never gets more column positions than this by
// filling wide gaps (a real grid has a few dozen columns at most).
inline constexpr std::size_t grid_positions = 1'000;

// Items the grid, band and rest passes of one region may look at in total,
// summed over its rectangle clusters; clusters past it are passed over.
inline constexpr std::size_t cluster_pass_items = 2'000'000;

}  // namespace folioscope::cascade_limits

#pragma once
// Bounds of the worksheet reader beyond those of core/limits.hpp.
#include <cstdint>

namespace quorvane::limits {

// A worksheet's rectangle is built densely while rows x columns stays within
// this; beyond it only occupied rows and columns are kept.
inline constexpr std::uint64_t dense_grid_cells = 2'000'000;

}  // namespace quorvane::limits

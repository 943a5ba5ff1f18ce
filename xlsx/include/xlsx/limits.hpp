#pragma once
// Bounds of the worksheet reader beyond those of core/limits.hpp.
#include <cstdint>

namespace quorvane::limits {

// A worksheet's rectangle is built densely while rows x columns stays within
// this; beyond it only occupied rows and columns are kept.
inline constexpr std::uint64_t dense_grid_cells = 2'000'000;

}  // namespace quorvane::limits

namespace quorvane::limits {

// The most cell text (bytes, summed over the cells of the rectangle) one
// worksheet grid may hold: a few short parts may otherwise repeat one long
// shared string into an output far larger than memory.
inline constexpr std::uint64_t grid_text_bytes = 1ULL << 30;  // 1 GiB

}  // namespace quorvane::limits

#pragma once
// Bounds of the spreadsheet and CSV readers.
#include <cstdint>

namespace quorvane {

// Most cells one table, worksheet grid or CSV document may hold after padding
// (sparse grids, ragged rows padded to the widest row).
inline constexpr std::uint64_t kMaxTableCells = 20'000'000;

// A worksheet's rectangle is built densely while rows x columns stays within
// this; beyond it only occupied rows and columns are kept.
inline constexpr std::uint64_t kDenseGridCells = 2'000'000;

}  // namespace quorvane

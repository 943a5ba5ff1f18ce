#pragma once
// Bounds that keep the CMap readers healthy on hostile input. Real CMaps stay
// far below each of them.
#include <cstddef>
#include <cstdint>

namespace folioscope::cmap_limits {

// Parents followed through "usecmap" from one CMap (real chains are at most
// two deep); a chain that returns to a CMap already read stops there too.
inline constexpr std::size_t usecmap_depth = 16;

// Codes written by expanding the CID ranges of one CMap. A range covers at
// most 65,536 codes, but a small file can repeat one over and over; the
// largest real CMap expands to about 30,000 codes.
inline constexpr std::uint64_t cid_range_codes = std::uint64_t{1} << 18;

// Codespace ranges kept for one CMap with its parents (real CMaps have at
// most a handful); those past it are ignored.
inline constexpr std::size_t codespace_ranges = 64;

// The largest binary CMap file read (real ones are under 50 KB).
inline constexpr std::size_t bcmap_file_bytes = std::size_t{16} << 20;

}  // namespace folioscope::cmap_limits

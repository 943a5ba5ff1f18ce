#pragma once
// Every bound that protects the readers from hostile input, in one place.
// A bound that is exceeded ends the call with a clear error (or bounds the
// result); none of them is ever reached by a sound document.
#include <cstddef>
#include <cstdint>

namespace quorvane::limits {

// Package layer: the largest declared uncompressed size of one part that may be
// read, and of all parts read from one package together. Entries are inflated
// into a buffer of exactly their declared size, so these bound memory too.
inline constexpr std::uint64_t part_bytes = 67108864;      // 64 MiB
inline constexpr std::uint64_t package_bytes = 268435456;  // 256 MiB

// The raw archive layer refuses archives with more central-directory entries
// than this: every entry costs a record, and no office package comes near it.
inline constexpr std::uint64_t zip_entries = 1'000'000;

// XML: the deepest element nesting the tokenizer follows (its end-tag check
// keeps one name per open element).
inline constexpr std::size_t xml_depth = 65536;

// JSON (patch documents): the deepest nesting of arrays and objects read.
inline constexpr int json_depth = 128;

// Tables: the largest number of cells (after padding) of one table, worksheet
// grid or CSV document.
inline constexpr std::uint64_t table_cells = 20'000'000;

// Worksheets: a rectangle is built densely while rows x columns stays within
// dense_grid_cells; beyond it only occupied rows and columns are kept. One
// grid holds at most grid_text_bytes of cell text (summed over its cells): a
// few short parts may otherwise repeat one long shared string into an output
// far larger than memory.
inline constexpr std::uint64_t dense_grid_cells = 2'000'000;
inline constexpr std::uint64_t grid_text_bytes = 1ULL << 30;  // 1 GiB

// Worker pools: the most threads one pool starts, whatever the caller asks.
inline constexpr std::size_t pool_threads = 65535;

// Number formats: the most decimals a format may ask for.
inline constexpr int number_format_decimals = 30;

}  // namespace quorvane::limits

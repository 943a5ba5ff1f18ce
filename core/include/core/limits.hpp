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

// Tables: the largest number of cells (after padding) of one table, worksheet
// grid or CSV document.
inline constexpr std::uint64_t table_cells = 20'000'000;

// Number formats: the most decimals a format may ask for.
inline constexpr int number_format_decimals = 30;

// Embedded font programs: the most code points read from the cmap subtables
// of one program (a real font maps at most the 1,114,112 Unicode code points
// once per subtable kind; a hostile one can repeat a subtable over them).
inline constexpr std::size_t font_cmap_code_points = 1U << 22;

// PDF form XObjects: the deepest nesting of forms walked for their fonts.
inline constexpr std::size_t pdf_form_depth = 256;

}  // namespace quorvane::limits

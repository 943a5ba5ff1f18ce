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

// PDF content: the most operations of one page's content that are walked (a
// page with more is treated as empty), the most operands of all its
// operations together (arrays' elements included; past it the page is
// treated like one with too many operations), and the deepest nesting of
// arrays and dictionaries in it.
inline constexpr std::size_t content_operations = 1'000'000;
inline constexpr std::size_t content_operands = 8'000'000;
inline constexpr std::size_t content_nesting = 256;

}  // namespace quorvane::limits

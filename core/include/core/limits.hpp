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

// PDF streams: the most bytes one stream may decode to, and the most decoded
// bytes one loaded document may produce over its life. A stream past either
// counts as a stream that failed to decode.
inline constexpr std::uint64_t pdf_stream_decoded_bytes = 268435456;     // 256 MiB
inline constexpr std::uint64_t pdf_document_decoded_bytes = 2147483648;  // 2 GiB

// PDF object graphs (page tree ancestors, nested forms and resources): the
// deepest chain a walk follows before it stops with what it has gathered.
inline constexpr std::size_t pdf_graph_depth = 256;

// PDF layout: the most 2-point bins of the column coverage histogram of one
// page (a text width of 131,072 points, far beyond any real page); a page
// whose text spreads wider, or whose coordinates are not finite, is read as
// one column.
inline constexpr std::size_t pdf_column_bins = 65536;

// PDF structure-tree tables: the most columns of one tagged table, and the
// most bytes of cell text one tagged table may gather. A table past either
// is not laid out as a table; its text stays in the running text.
inline constexpr std::size_t pdf_struct_table_columns = 256;
inline constexpr std::size_t pdf_struct_table_text_bytes = 67108864;  // 64 MiB

}  // namespace quorvane::limits

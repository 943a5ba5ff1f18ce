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
// DOCX tables: the most grid columns one cell's span, or a row's leading or
// trailing gap, stands for. Word tables hold at most 63 columns and other
// writers stay near that; a larger count is no real table's, and one small
// element must not turn into millions of cells.
inline constexpr std::uint64_t docx_grid_span = 1024;

// Worksheets: a rectangle is built densely while rows x columns stays within
// dense_grid_cells; beyond it only occupied rows and columns are kept. One
// grid holds at most grid_text_bytes of cell text (summed over its cells): a
// few short parts may otherwise repeat one long shared string into an output
// far larger than memory.
inline constexpr std::uint64_t dense_grid_cells = 2'000'000;
inline constexpr std::uint64_t grid_text_bytes = 1ULL << 30;  // 1 GiB

// Conversion output: the most bytes of text (Markdown or JSON, after
// escaping) that one call writes for one document, as large as the largest
// package read. A short workbook can show one long shared string in many
// cells of many sheets, each sheet within its grid budget; a line break grows
// again as "<br>", and Docling JSON writes far more per cell than the cell's
// text. The output is held twice at the end of a call (here and as the
// Python string), so this also bounds the call's memory.
inline constexpr std::uint64_t output_bytes = 268435456;  // 256 MiB

// Patching: the most part bytes the replacements of one patch search
// together (each replacement is a pass over the parts its scope selects),
// and the most replacements they make together. Each is checked before the
// work it counts: the bytes of all edits over the parts as they stand before
// the first edit, then each edit's own bytes as it starts, and each pass's
// matches before they are written. A one-letter search over a large part
// makes a replacement every few bytes; the second bound keeps such a patch
// to seconds.
inline constexpr std::uint64_t patch_search_bytes = 1073741824;  // 1 GiB
inline constexpr std::uint64_t patch_replacements = 20'000'000;

// Worker pools: the most threads one pool starts, whatever the caller asks,
// and the stack each worker thread gets (the platform default varies with
// the process's limits; the readers' own depth bounds are measured against
// a stack of this size).
inline constexpr std::size_t pool_threads = 65535;
inline constexpr std::size_t worker_stack_bytes = 8U << 20;  // 8 MiB

// Number formats: the most decimals a format may ask for.
inline constexpr int number_format_decimals = 30;

// PDF streams: the most bytes one stream may decode to, and the most decoded
// bytes one loaded document may produce over its life. A stream past either
// counts as a stream that failed to decode.
inline constexpr std::uint64_t pdf_stream_decoded_bytes = 268435456;     // 256 MiB
inline constexpr std::uint64_t pdf_document_decoded_bytes = 2147483648;  // 2 GiB
// The most stored (undecoded) stream bytes one loaded document hands out over
// its life: readers fall back to stored bytes when decoding fails, and one
// large stream shared by many pages must not be copied and scanned without end.
inline constexpr std::uint64_t pdf_document_stored_bytes = 2147483648;  // 2 GiB
// Decoded stream bytes one loaded document keeps between the page measuring
// that decoded them and the text extraction that decodes them next.
inline constexpr std::uint64_t pdf_document_kept_decoded_bytes = 33554432;  // 32 MiB

// PDF object graphs (page tree ancestors, nested forms and resources): the
// deepest chain a walk follows before it stops with what it has gathered.
inline constexpr std::size_t pdf_graph_depth = 256;

// PDF page trees: the longest chain of page tree nodes below the root that
// a document may have (real trees are a few levels deep). The PDF library
// lists the pages by recursion, so a document past it is refused before.
inline constexpr std::size_t pdf_page_tree_depth = 256;
// PDF page trees: the most listings of pages beyond each page's first (a page
// listed twice, or listed again through a node that two parents share). The
// PDF library copies a page for every such listing, so a document past it
// is refused before.
inline constexpr std::uint64_t pdf_page_tree_repeats = 10000;

// PDF objects: the PDF library builds every value of an object the first
// time it parses the object, at a few hundred bytes a value (a 2-byte number
// of an array costs about 270), and keeps it, so a file of a few megabytes of
// long arrays would take gigabytes. Every object the library parses for one
// document, object-stream members included, is counted by our own tokenizer
// just before the library parses it, and charged to one budget per document:
// past it the library parses no further object, and the document is refused
// ("objects too large: ...") at load or at the end of the call.
inline constexpr std::uint64_t pdf_document_object_values = 2'000'000;

// PDF page statistics: the most dictionary entries and content streams the
// detector visits while measuring the pages of one document. Pages that share
// huge resources would otherwise multiply into unbounded work; past it the
// walks stop with what they gathered. A sound document of a thousand pages
// visits well under a million.
inline constexpr std::uint64_t pdf_detector_visits = 20'000'000;
// PDF form XObjects: the most form operations (and paintings) the pages of
// one document may walk together, over all its text extraction passes. Each
// page also has a budget of its own; pages that all paint one large form
// would otherwise repeat its work page after page without end. Past it,
// forms are no longer painted. A document of a thousand pages that each
// paint a form of a few thousand operations stays far under it.
inline constexpr std::uint64_t pdf_document_form_operations = 50'000'000;
// PDF structure trees: the most elements and marked-content references one
// walk gathers. Elements shared between parents are read once; past the
// budget the walk stops with what it has.
inline constexpr std::size_t pdf_struct_entries = 1'000'000;
// PDF objects parsed from the file's bytes by the structure walk: the deepest
// nesting of arrays and dictionaries, and the most values of one object; an
// object past either is read through the PDF library instead.
inline constexpr std::size_t pdf_parsed_object_depth = 32;
inline constexpr std::size_t pdf_parsed_object_values = 1'048'576;
// Decoded object-stream bytes one structure walk keeps for its parses; a
// stream past it is read through the PDF library instead.
inline constexpr std::size_t pdf_parsed_object_stream_bytes = 67108864;  // 64 MiB
// Inflated object-stream bytes a document keeps while it loads, so that a
// stream inflated to count its members is not inflated again to give some
// of them to the library alone; a stream past it is inflated again.
inline constexpr std::size_t pdf_kept_object_stream_bytes = 33554432;  // 32 MiB

// PDF form fields: the longest full name (the partial names of a field and
// its ancestors joined) that is built; a name that would grow past it keeps
// its parent's.
inline constexpr std::size_t pdf_field_name_bytes = 16384;
// PDF form fields: the most field objects one document's field walk reads
// (each costs the PDF library a parsed object); past it the walk stops with
// what it has. Real forms hold a few thousand.
inline constexpr std::size_t pdf_form_fields = 100'000;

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

// Embedded font programs: the most code points read from the cmap subtables
// of one program (a real font maps at most the 1,114,112 Unicode code points
// once per subtable kind; a hostile one can repeat a subtable over them).
inline constexpr std::size_t font_cmap_code_points = 1U << 22;

// PDF content: the most operations of one page's content that are walked (a
// page with more is treated as empty), the most operands of all its
// operations together (arrays' elements included; past it the page is
// treated like one with too many operations), and the deepest nesting of
// arrays and dictionaries in it.
inline constexpr std::size_t pdf_content_operations = 1'000'000;
inline constexpr std::size_t pdf_content_operands = 8'000'000;
inline constexpr std::size_t pdf_content_nesting = 256;
// PDF text extraction: the most records (text items, rectangles and segments)
// gathered over all pages of one document. Pages that share one dense content
// stream would otherwise multiply into gigabytes of records within the decode
// budget; pages after the budget is spent are read as empty.
inline constexpr std::size_t pdf_document_content_records = 8'000'000;
// The same budget in bytes (each record with the text it owns): the records
// are held whole while the document's Markdown is laid out, at about twice
// their size at the peak, so this bounds the call's memory where long texts
// would slip under the count. A word costs about 150 bytes: a document of
// 1,700 pages of a thousand words each stays under it.
inline constexpr std::size_t pdf_document_content_record_bytes = 268435456;  // 256 MiB
// PDF ToUnicode maps: the most bytes of one destination string (the format's
// own bound, 256 UTF-16 units); the rest of a longer one is not read.
inline constexpr std::size_t pdf_tounicode_destination_bytes = 512;
// PDF text extraction: the most bytes of per-font tables one document keeps for later pages (past it, read per page).
inline constexpr std::size_t pdf_document_font_cache_bytes = 67108864;  // 64 MiB
// PDF text extraction: the most bytes of Type0 fonts' collection maps one extraction keeps for later pages (past it, built per page).
inline constexpr std::size_t pdf_document_cid_map_cache_bytes = 67108864;  // 64 MiB
// PDF text extraction: the most bytes of character collections' Unicode maps one extraction keeps for fonts of the same collection (past it, loaded per font).
inline constexpr std::size_t pdf_document_collection_map_bytes = 33554432;  // 32 MiB
// PDF text extraction: the most bytes of page font lists kept from building the font decoders for reading the pages (past it, read per page).
inline constexpr std::size_t pdf_document_page_font_list_bytes = 16777216;  // 16 MiB
inline constexpr std::size_t content_operations = 1'000'000;
inline constexpr std::size_t content_operands = 8'000'000;
inline constexpr std::size_t content_nesting = 256;

}  // namespace quorvane::limits

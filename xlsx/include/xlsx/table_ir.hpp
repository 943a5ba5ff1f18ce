#pragma once
// The tables form of the document IR for a spreadsheet package: one sheet per
// worksheet, each holding one captioned table of its grid (synthetic headers
// Col1..ColN) and its formulas, written as compact IR JSON.
#include <cstdint>
#include <expected>
#include <string>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/package.hpp"
#include "xlsx/sheet_reader.hpp"

namespace quorvane {

// Reads every worksheet in workbook order (style_aware_values and
// include_document_properties from the options; the rest is ignored) and
// writes the document straight from the grids, one sheet at a time.
std::expected<std::string, PackageError> xlsx_tables_ir_json(Bytes package_bytes, const XlsxReadOptions& options);
std::expected<std::string, PackageError> xlsx_tables_ir_json(Package& package, const XlsxReadOptions& options);

// The same document with the default options, as an IR tree for the roads
// that hand it on (the Docling document): ir_to_json of it is what
// xlsx_tables_ir_json writes. The caller's output takes at least
// `least_bytes_per_cell` for each cell besides the cell's text as JSON, so
// the tree is given up, with the output budget's error, as soon as the cells
// read so far would pass the budget: a workbook too large to write (one long
// shared string in many cells included) is never held as a tree.
std::expected<DocumentIr, PackageError> xlsx_tables_document(Bytes package_bytes, std::uint64_t least_bytes_per_cell);
std::expected<DocumentIr, PackageError> xlsx_tables_document(Package& package, std::uint64_t least_bytes_per_cell);

}  // namespace quorvane

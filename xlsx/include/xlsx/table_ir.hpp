#pragma once
// The tables form of the document IR for a spreadsheet package: one sheet per
// worksheet, each holding one captioned table of its grid (synthetic headers
// Col1..ColN) and its formulas, written as compact IR JSON.
#include <expected>
#include <string>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "xlsx/sheet_reader.hpp"

namespace quorvane {

// Reads every worksheet in workbook order (style_aware_values and
// include_document_properties from the options; the rest is ignored) and
// writes the document straight from the grids, one sheet at a time.
std::expected<std::string, OoxmlError> xlsx_tables_ir_json(Bytes package_bytes, const XlsxReadOptions& options);

}  // namespace quorvane

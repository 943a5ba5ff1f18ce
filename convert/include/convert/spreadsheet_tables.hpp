#pragma once
// The spreadsheet-only conversions: sheet names, and the tables form of the
// IR for a workbook or for CSV text. Errors come back as display texts.
#include <expected>
#include <string>
#include <vector>

#include "core/bytes.hpp"
#include "xlsx/sheet_reader.hpp"

namespace quorvane::convert {

std::expected<std::vector<std::string>, std::string> sheet_names(Bytes content);

std::expected<std::string, std::string> tables_ir_json(Bytes content, const XlsxReadOptions& options);

std::expected<std::string, std::string> csv_tables_ir_json(Bytes content, char delimiter,
                                                           bool include_document_properties);

}  // namespace quorvane::convert

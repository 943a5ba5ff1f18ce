#pragma once
// A new SpreadsheetML package from the document IR: one worksheet per sheet
// with its tables one below the other, one shared-string table for the
// workbook, and the sheet's formulas in the cells they name.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "core/ir.hpp"

namespace quorvane {

std::expected<ByteBuffer, PackageError> write_xlsx(const DocumentIr& document);

// Pieces of the writer, public for their tests.
// Column letters of a 0-based column index: 0 "A", 25 "Z", 26 "AA", 702 "AAA".
std::string xlsx_column_letters(std::size_t column);
// True when the text is written as a number: a finite decimal number without
// a leading zero ("007", "-01", "nan", "inf" and "1e999" are texts).
bool xlsx_is_number_text(std::string_view text);
// The names the workbook lists: characters []:*?/\ replaced by "_", no
// control characters, no apostrophe at either end, at most 31 characters,
// and empty or repeated names (compared without case) numbered.
std::vector<std::string> xlsx_valid_sheet_names(const std::vector<Sheet>& sheets);

}  // namespace quorvane

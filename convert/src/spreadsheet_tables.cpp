/*
 * Answers the spreadsheet-only calls directly from the bytes, with no format choice and no package
 * reused from sniffing. Workbook failures are worded by package_error_text and CSV failures by
 * csv_error_text.
 */
#include "convert/spreadsheet_tables.hpp"

#include "document_readers.hpp"
#include "xlsx/csv.hpp"
#include "xlsx/table_ir.hpp"
#include "xlsx/workbook.hpp"

namespace quorvane::convert {

std::expected<std::vector<std::string>, std::string> sheet_names(Bytes content) {
    auto names = read_sheet_names(content);
    if (!names) return std::unexpected(package_error_text(names.error()));
    return std::move(*names);
}

std::expected<std::string, std::string> tables_ir_json(Bytes content, const XlsxReadOptions& options) {
    auto json = xlsx_tables_ir_json(content, options);
    if (!json) return std::unexpected(package_error_text(json.error()));
    return std::move(*json);
}

std::expected<std::string, std::string> csv_tables_ir_json(Bytes content, char delimiter,
                                                           bool include_document_properties) {
    // Starting from the shared defaults keeps the sheet name and record handling equal to the
    // other CSV conversions; only the delimiter is replaced, for example ';' instead of ','.
    CsvOptions options = default_csv_options(include_document_properties);
    options.delimiter = delimiter;
    auto json = csv_to_tables_ir_json(content, options);
    if (!json) return std::unexpected(csv_error_text(json.error()));
    return std::move(*json);
}

}  // namespace quorvane::convert

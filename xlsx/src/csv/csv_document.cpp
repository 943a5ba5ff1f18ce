// CSV text as a workbook of one sheet holding one table.
#include <algorithm>

#include "csv/csv_records.hpp"
#include "table_ir/table_json.hpp"
#include "core/unicode_text.hpp"
#include "xlsx/column_letters.hpp"
#include "xlsx/csv.hpp"
#include "core/limits.hpp"

namespace quorvane {

namespace {


// The cell budget is fixed here, so both public conversions accept and refuse the same input. The
// reader's plain message is wrapped as a CSV error, which keeps it apart from the JSON kind used
// when the output grows too large.
std::expected<CsvRecords, CsvError> read_records(Bytes csv, const CsvOptions& options) {
    const CsvReadSettings settings{options.delimiter, options.flexible, limits::table_cells};
    auto records = read_csv_records(csv, settings);
    if (!records) return std::unexpected(CsvError::csv(std::move(records.error())));
    return std::move(*records);
}

// Only a field whose very first byte is "=" counts; a space in front makes it plain text. The rest
// is trimmed, and a lone "=" gives no entry. References are one-based and count records, not input
// lines: "= A1+B1" as third field of the second record becomes cell_reference(3, 2) with "A1+B1".
std::vector<FormulaCell> collect_formulas(const CsvRecords& records) {
    std::vector<FormulaCell> formulas;
    for (std::size_t r = 0; r < records.record_count(); ++r) {
        const std::size_t first = records.field_begin_index(r);
        for (std::size_t i = first; i < records.record_ends[r]; ++i) {
            const std::string_view field = records.field(i);
            if (field.empty() || field[0] != '=') continue;
            const std::string_view formula = trim(field.substr(1));
            if (formula.empty()) continue;
            formulas.push_back({cell_reference(i - first + 1, r + 1), std::string(formula)});
        }
    }
    return formulas;
}

std::optional<DocumentProperties> csv_properties(const CsvOptions& options) {
    if (!options.include_document_properties) return std::nullopt;
    DocumentProperties properties;
    properties.custom["source_format"] = "csv";
    properties.custom["delimiter"] = std::string(1, options.delimiter);
    return properties;
}

Table records_table(const CsvRecords& records) {
    std::vector<TableRow> rows(records.record_count());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r].reserve(records.width);
        for (std::size_t i = records.field_begin_index(r); i < records.record_ends[r]; ++i) {
            rows[r].push_back(text_table_cell(records.field(i)));
        }
    }
    // The rows are moved away here, so the caption below takes its counts from the finished table.
    Table table = table_with_synthetic_headers(std::move(rows));
    table.caption = table_caption(1, table.rows.size(), table.headers.size());
    return table;
}

}  // namespace

std::string csv_error_text(const CsvError& error) {
    if (error.kind == CsvError::Kind::Json) return "JSON serialization error: " + error.message;
    return "CSV parse error: " + error.message;
}

// Table and formulas are both drawn from the same records, so a formula field appears twice: as
// cell text and as a formula entry.
std::expected<DocumentIr, CsvError> csv_to_document(Bytes csv, const CsvOptions& options) {
    auto records = read_records(csv, options);
    if (!records) return std::unexpected(std::move(records.error()));
    DocumentIr document;
    document.kind = DocumentKind::Xlsx;
    document.properties = csv_properties(options);
    Sheet sheet;
    sheet.name = options.sheet_name;
    sheet.tables.push_back(records_table(*records));
    sheet.formulas = collect_formulas(*records);
    document.sheets.push_back(std::move(sheet));
    return document;
}

// Writes the JSON straight from the records without building a document tree. The pieces must be
// appended in document order: head, sheet head, table, formulas, tail.
std::expected<std::string, CsvError> csv_to_tables_ir_json(Bytes csv, const CsvOptions& options) {
    auto records = read_records(csv, options);
    if (!records) return std::unexpected(std::move(records.error()));
    const CsvRecords& table = *records;
    // Empty input has width 0 and still gets one column.
    const std::size_t columns = std::max<std::size_t>(table.width, 1);
    std::string out;
    out.reserve(std::min<std::uint64_t>(table.text.size() + table.record_count() * columns * 48 + 256,
                                        limits::output_bytes));
    append_document_head(out, csv_properties(options));
    append_sheet_head(out, options.sheet_name);
    // SIZE_MAX matches no row, so the first cell asked for loads its row's bounds; later cells of
    // that row reuse them.
    std::size_t row_first = 0, row_end = 0, current = SIZE_MAX;
    const auto refused = append_table_json(out, 1, table.record_count(), columns,
                      [&](std::uint64_t r, std::uint64_t c) -> std::string_view {
                          if (r != current) {
                              current = r;
                              row_first = table.field_begin_index(r);
                              row_end = table.record_ends[r];
                          }
                          // Records may be shorter than the widest one. With two fields in a
                          // four-column table, columns 2 and 3 give empty text; without the test
                          // they would show the next record's fields.
                          const std::size_t index = row_first + c;
                          return index < row_end ? table.field(index) : std::string_view{};
                      });
    // The partly written text is dropped on this path; the caller gets only the error.
    if (refused) return std::unexpected(CsvError::json(output_too_large_text(*refused)));
    append_sheet_tail(out, collect_formulas(table));
    append_document_tail(out);
    return out;
}

}  // namespace quorvane

// The tables form of a spreadsheet as a document IR tree: the sheets,
// captions, headers, rows and formulas that tables_ir.cpp writes as JSON.
#include <algorithm>

#include "core/json_writer.hpp"
#include "core/output_budget.hpp"

#include "table_ir/table_json.hpp"
#include "xlsx/table_ir.hpp"
#include "xlsx/workbook.hpp"
#include "xlsx/worksheet_grids.hpp"

namespace quorvane {

namespace {

// The cells the table of a grid holds: a grid without rows is written as
// one row of one empty cell.
std::uint64_t table_cells(const SheetGrid& grid) {
    if (grid.row_count() == 0) return 1;
    return grid.row_count() * grid.column_count();
}

// The bytes the cells' text takes in JSON (quotation marks left out), read
// from the grid before any cell is built.
std::uint64_t json_text_bytes(const SheetGrid& grid) {
    std::uint64_t bytes = 0;
    for (std::uint64_t r = 0; r < grid.row_count(); ++r) {
        for (std::string_view text : grid.row(r)) bytes += json_string_size(text) - 2;
    }
    return bytes;
}

Table grid_table(const SheetGrid& grid, std::uint64_t position) {
    std::vector<TableRow> rows(grid.row_count());
    for (std::uint64_t r = 0; r < grid.row_count(); ++r) {
        rows[r].reserve(grid.column_count());
        for (std::string_view text : grid.row(r)) rows[r].push_back(text_table_cell(text));
    }
    Table table = table_with_synthetic_headers(std::move(rows));
    table.caption = table_caption(position, std::max<std::uint64_t>(table.rows.size(), grid.spanned_rows()),
                                  std::max<std::uint64_t>(table.headers.size(), grid.spanned_columns()));
    return table;
}

}  // namespace

std::expected<DocumentIr, PackageError> xlsx_tables_document(Bytes package_bytes, std::uint64_t least_bytes_per_cell) {
    auto package = open_package(package_bytes);
    if (!package) return std::unexpected(as_document_error(std::move(package.error())));
    return xlsx_tables_document(*package, least_bytes_per_cell);
}

std::expected<DocumentIr, PackageError> xlsx_tables_document(Package& package, std::uint64_t least_bytes_per_cell) {
    auto context = load_workbook_context(package);
    if (!context) return std::unexpected(std::move(context.error()));
    auto sheets = read_workbook_sheets(package);
    if (!sheets) return std::unexpected(std::move(sheets.error()));

    DocumentIr document;
    document.kind = DocumentKind::Xlsx;
    std::uint64_t least_output = 0;
    WorksheetGrids grids(package, *sheets, *context, false);
    for (std::size_t i = 0; i < sheets->size(); ++i) {
        auto grid = grids.take(i);
        if (!grid) return std::unexpected(std::move(grid.error()));
        const SheetGrid& cells = *grid;
        least_output += table_cells(cells) * least_bytes_per_cell + json_text_bytes(cells);
        if (over_output_budget(least_output)) return std::unexpected(PackageError::xml(output_too_large_text(least_output)));
        Sheet sheet;
        sheet.name = (*sheets)[i].name;
        sheet.tables.push_back(grid_table(cells, i + 1));
        sheet.formulas = cells.formulas;
        document.sheets.push_back(std::move(sheet));
    }
    return document;
}

}  // namespace quorvane

// The tables form of a spreadsheet, written as IR JSON one sheet at a time.
#include <algorithm>

#include "core/output_budget.hpp"

#include "table_ir/table_json.hpp"
#include "xlsx/table_ir.hpp"
#include "xlsx/workbook.hpp"
#include "xlsx/worksheet_grids.hpp"

namespace quorvane {

namespace {

// Room for a sheet's JSON: each cell's fixed markup and text, each formula.
// Growing by at least half the current size keeps repeated reserves linear.
void reserve_for(std::string& out, const SheetGrid& grid) {
    std::uint64_t text_bytes = 0;
    for (std::uint64_t r = 0; r < grid.row_count(); ++r) {
        for (std::string_view text : grid.row(r)) text_bytes += text.size();
    }
    const std::uint64_t cells = grid.row_count() * grid.column_count();
    std::uint64_t formula_bytes = 0;
    for (const FormulaCell& formula : grid.formulas) formula_bytes += formula.formula.size() + 40;
    const std::uint64_t needed = out.size() + cells * 42 + text_bytes + text_bytes / 8 + formula_bytes + 512;
    if (needed > out.capacity()) out.reserve(std::max<std::uint64_t>(needed, out.capacity() + out.capacity() / 2));
}

// The size the output would have reached when it passed the output budget.
std::optional<std::uint64_t> append_sheet(std::string& out, const SheetGrid& grid, const SheetRef& sheet,
                                          std::uint64_t position) {
    const std::uint64_t columns = std::max<std::uint64_t>(grid.column_count(), 1);
    reserve_for(out, grid);
    append_sheet_head(out, sheet.name);
    if (auto refused = append_table_json(
            out, position, grid.row_count(), columns, [&](std::uint64_t r, std::uint64_t c) { return grid.cell(r, c); },
            grid.spanned_rows(), grid.spanned_columns()))
        return refused;
    append_sheet_tail(out, grid.formulas);
    if (over_output_budget(out.size())) return out.size();
    return std::nullopt;
}

}  // namespace

std::expected<std::string, PackageError> xlsx_tables_ir_json(Bytes package_bytes, const XlsxReadOptions& options) {
    auto package = open_package(package_bytes);
    if (!package) return std::unexpected(as_document_error(std::move(package.error())));
    return xlsx_tables_ir_json(*package, options);
}

std::expected<std::string, PackageError> xlsx_tables_ir_json(Package& package, const XlsxReadOptions& options) {
    auto context = load_workbook_context(package);
    if (!context) return std::unexpected(std::move(context.error()));
    auto sheets = read_workbook_sheets(package);
    if (!sheets) return std::unexpected(std::move(sheets.error()));

    std::string sheets_json;
    if (!options.include_document_properties) append_document_head(sheets_json, std::nullopt);
    WorksheetGrids grids(package, *sheets, *context, options.style_aware_values);
    for (std::size_t i = 0; i < sheets->size(); ++i) {
        auto grid = grids.take(i);
        if (!grid) return std::unexpected(std::move(grid.error()));
        if (i > 0) sheets_json.push_back(',');
        if (auto refused = append_sheet(sheets_json, *grid, (*sheets)[i], i + 1))
            return std::unexpected(PackageError::xml(output_too_large_text(*refused)));
    }
    if (!options.include_document_properties) {
        append_document_tail(sheets_json);
        return sheets_json;
    }
    // The properties are read after the sheets but written before them.
    auto properties = read_workbook_properties(package);
    if (!properties) return std::unexpected(std::move(properties.error()));
    std::string out;
    out.reserve(sheets_json.size() + 1024);
    append_document_head(out, std::move(*properties));
    out.append(sheets_json);
    append_document_tail(out);
    return out;
}

}  // namespace quorvane

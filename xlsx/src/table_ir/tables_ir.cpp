// The tables form of a spreadsheet, written as IR JSON one sheet at a time.
#include <algorithm>

#include "core/limits.hpp"

#include "table_ir/table_json.hpp"
#include "xlsx/table_ir.hpp"
#include "xlsx/workbook.hpp"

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

std::expected<void, OoxmlError> append_sheet(std::string& out, Package& package, const SheetRef& sheet,
                                             std::uint64_t position, const WorkbookContext& context,
                                             bool style_aware) {
    auto grid = read_worksheet(package, sheet.path, context, style_aware);
    if (!grid) return std::unexpected(std::move(grid.error()));
    const std::uint64_t columns = std::max<std::uint64_t>(grid->column_count(), 1);
    reserve_for(out, *grid);
    append_sheet_head(out, sheet.name);
    append_table_json(
        out, position, grid->row_count(), columns, [&](std::uint64_t r, std::uint64_t c) { return grid->cell(r, c); },
        grid->spanned_rows(), grid->spanned_columns());
    append_sheet_tail(out, grid->formulas);
    return {};
}

// Several sheets may name one worksheet part; the package reads it once, but
// each sheet parses it again. The XML parsed for all sheets together stays
// within the package limit, so a short workbook part cannot repeat a large
// worksheet into unbounded work.
class ParsedBytes {
public:
    std::expected<void, OoxmlError> add(Package& package, std::string_view path) {
        auto bytes = read_part_bytes(package, path);
        if (!bytes) return std::unexpected(to_ooxml_error(std::move(bytes.error())));
        if (*bytes) total_ += (**bytes)->size();
        if (total_ <= limits::package_bytes) return {};
        return std::unexpected(OoxmlError::xml("worksheets too large: " + std::to_string(total_) +
                                               " bytes of worksheet XML to read"));
    }

private:
    std::uint64_t total_ = 0;
};

}  // namespace

std::expected<std::string, OoxmlError> xlsx_tables_ir_json(Bytes package_bytes, const XlsxReadOptions& options) {
    auto package = open_package(package_bytes);
    if (!package) return std::unexpected(to_ooxml_error(std::move(package.error())));
    auto context = load_workbook_context(*package);
    if (!context) return std::unexpected(std::move(context.error()));
    auto sheets = read_workbook_sheets(*package);
    if (!sheets) return std::unexpected(std::move(sheets.error()));

    std::string sheets_json;
    if (!options.include_document_properties) append_document_head(sheets_json, std::nullopt);
    ParsedBytes parsed;
    for (std::size_t i = 0; i < sheets->size(); ++i) {
        if (auto counted = parsed.add(*package, (*sheets)[i].path); !counted) {
            return std::unexpected(std::move(counted.error()));
        }
        if (i > 0) sheets_json.push_back(',');
        auto appended = append_sheet(sheets_json, *package, (*sheets)[i], i + 1, *context,
                                     options.style_aware_values);
        if (!appended) return std::unexpected(std::move(appended.error()));
    }
    if (!options.include_document_properties) {
        append_document_tail(sheets_json);
        return sheets_json;
    }
    // The properties are read after the sheets but written before them.
    auto properties = read_workbook_properties(*package);
    if (!properties) return std::unexpected(std::move(properties.error()));
    std::string out;
    out.reserve(sheets_json.size() + 1024);
    append_document_head(out, std::move(*properties));
    out.append(sheets_json);
    append_document_tail(out);
    return out;
}

}  // namespace quorvane

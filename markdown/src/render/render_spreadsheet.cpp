/*
 * Renders a workbook to Markdown straight from its package, one sheet grid at a time, without
 * building a document for the whole file. For each sheet it writes a heading, a caption, a pipe
 * table and, if asked for, the formulas, all into one shared output string. The size of that
 * string is held against an output budget: a refusal travels up from the table rows through the
 * sheet to the top, where it becomes an error and the partial text is dropped.
 */
#include "markdown/render_spreadsheet.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/output_budget.hpp"
#include "core/package.hpp"
#include "markdown/pipe_table.hpp"
#include "markdown/text_escape.hpp"
#include "markdown/render_pieces.hpp"
#include "xlsx/column_letters.hpp"
#include "xlsx/workbook.hpp"
#include "xlsx/worksheet_grids.hpp"

namespace quorvane {

namespace {

void append_number(std::string& out, std::uint64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// A row without cells counts as empty too.
bool row_is_empty(std::span<const std::string_view> row) {
    return std::all_of(row.begin(), row.end(), [](std::string_view text) { return text.empty(); });
}

// "### Table {p} (rows 1–{R}, cols A–{letters of C})", en dashes.
void write_caption(std::string& out, std::size_t position, std::uint64_t rows, std::uint64_t columns) {
    out.append("### Table ");
    append_number(out, position);
    out.append(" (rows 1\u2013");
    append_number(out, rows);
    out.append(", cols A\u2013");
    append_column_letters(out, columns);
    out.append(")\n");
}

void write_synthetic_header_row(std::string& out, std::uint64_t columns) {
    out.push_back('|');
    for (std::uint64_t column = 1; column <= columns; ++column) {
        out.append(" Col");
        append_number(out, column);
        out.append(" |");
    }
    out.push_back('\n');
}

// The size the output would have reached when a cell was refused for the
// output budget.
using Refused = std::optional<std::uint64_t>;

// Returns nothing on success. On refusal the rows written so far stay in the output, so the caller
// must give up the whole text.
Refused write_grid_table(std::string& out, const SheetGrid& grid, std::size_t columns, bool first_row_as_header) {
    // A grid without rows still gets a table of one empty cell, whatever the column count and
    // header switch say.
    if (grid.row_count() == 0) {
        out.append("|  |\n");
        write_separator_row(out, 1);
        return std::nullopt;
    }
    std::uint64_t first_data_row = 0;
    if (first_row_as_header) {
        if (Refused refused = write_table_row(out, grid.row(0), 0, columns)) return refused;
        first_data_row = 1;
    } else {
        // With made-up names as the header, row 0 stays a data row: three columns give "| Col1 |
        // Col2 | Col3 |".
        write_synthetic_header_row(out, columns);
    }
    write_separator_row(out, columns);
    for (std::uint64_t r = first_data_row; r < grid.row_count(); ++r) {
        if (Refused refused = write_table_row(out, grid.row(r), 0, columns)) return refused;
    }
    return std::nullopt;
}

Refused write_sheet(std::string& out, std::string_view name, std::size_t position, SheetGrid& grid,
                 const RenderOptions& options) {
    bool human = options.style == MarkdownStyle::Human;
    // Must come before the sizes are read, as it changes the row and column counts. The human
    // style keeps empty edges.
    if (!human) trim_empty_edges(grid);
    // At least 1, so that an empty sheet is captioned as rows 1–1, cols A–A.
    std::uint64_t rows = std::max<std::uint64_t>(grid.row_count(), 1);
    std::uint64_t columns = std::max<std::uint64_t>(grid.column_count(), 1);

    out.append("## Sheet: ");
    append_line_text(out, name);
    out.append("\n\n");
    // The caption takes the larger of the grid's size and its spanned size, while the table keeps
    // the grid's own width: 3 rows with a spanned count of 5 read "rows 1–5".
    write_caption(out, position, std::max(rows, grid.spanned_rows()), std::max(columns, grid.spanned_columns()));
    if (Refused refused = write_grid_table(out, grid, columns, options.use_first_row_as_header)) return refused;
    out.push_back('\n');
    if (options.include_formulas && !grid.formulas.empty()) {
        write_formulas(out, grid.formulas, human);
    }
    // The heading, caption and formulas are appended without a check of their own, so the total is
    // tested once more here.
    if (over_output_budget(out.size())) return out.size();
    return std::nullopt;
}

}  // namespace

// Drops empty rows at the bottom and empty columns at the right; empty ones at the top, at the
// left or between filled cells stay, so cells keep their positions. Rows [a, ""], ["", b, ""] and
// ["", ""] become 2 rows of width 2. A wholly empty grid ends up as 0 by 0.
void trim_empty_edges(SheetGrid& grid) {
    std::uint64_t rows = grid.row_count();
    while (rows > 0 && row_is_empty(grid.row(rows - 1))) --rows;
    std::uint64_t width = 0;
    for (std::uint64_t r = 0; r < rows; ++r) {
        auto row = grid.row(r);
        // Scans from the right and stops at the width already found, since cells further left
        // cannot widen the result.
        for (std::uint64_t column = row.size(); column > width; --column) {
            if (!row[column - 1].empty()) {
                width = column;
                break;
            }
        }
    }
    grid.truncate(rows, width);
}

std::expected<std::string, PackageError> render_xlsx_markdown(Bytes content, const RenderOptions& options) {
    auto package = open_package(content);
    if (!package) return std::unexpected(as_document_error(std::move(package.error())));
    return render_xlsx_markdown(*package, options);
}

// Any failing step ends the rendering with its error, so no partial text is returned. The context
// and the sheet list are read first because the grids are built from both.
std::expected<std::string, PackageError> render_xlsx_markdown(Package& package, const RenderOptions& options) {
    auto context = load_workbook_context(package);
    if (!context) return std::unexpected(std::move(context.error()));
    auto sheets = read_workbook_sheets(package);
    if (!sheets) return std::unexpected(std::move(sheets.error()));

    // The property parts are read only when the block is asked for.
    std::optional<DocumentProperties> properties;
    if (options.include_document_properties) {
        auto read = read_workbook_properties(package);
        if (!read) return std::unexpected(std::move(read.error()));
        properties = std::move(*read);
    }

    std::string out;
    if (options.include_frontmatter) write_marker_comment(out, "xlsx", options);
    if (properties) write_properties_block(out, *properties, options.style == MarkdownStyle::Human);

    // One grid at a time (one part named by several sheets is parsed once).
    WorksheetGrids grids(package, *sheets, *context, false);
    for (std::size_t i = 0; i < sheets->size(); ++i) {
        auto grid = grids.take(i);
        if (!grid) return std::unexpected(std::move(grid.error()));
        // Positions in the captions count from 1, in the order of the sheet list.
        if (Refused refused = write_sheet(out, (*sheets)[i].name, i + 1, *grid, options))
            return std::unexpected(PackageError::xml(output_too_large_text(*refused)));
    }
    return out;
}

}  // namespace quorvane

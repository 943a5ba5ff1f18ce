#pragma once
// Pieces of the compact IR JSON that the tables forms write straight from
// their grids, without building the IR tree: the output is byte for byte what
// `ir_to_json` writes for the same document.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir.hpp"
#include "core/json_writer.hpp"
#include "core/output_budget.hpp"
#include "xlsx/column_letters.hpp"

namespace quorvane {

// {"kind":"Xlsx","properties":<properties>,"sheets":[
void append_document_head(std::string& out, const std::optional<DocumentProperties>& properties);
// ],"slides":[],"sections":[]}
void append_document_tail(std::string& out);

// {"name":<name>,"tables":[  ...  ],"formulas":[...],"hyperlinks":[]}
void append_sheet_head(std::string& out, std::string_view name);
void append_sheet_tail(std::string& out, const std::vector<FormulaCell>& formulas);

// "Table 3 (rows 1–12, cols A–C)", the dashes being en dashes.
std::string table_caption(std::uint64_t position, std::uint64_t rows, std::uint64_t columns);

// The bytes append_cell_json writes around the cell's JSON string.
inline constexpr std::uint64_t kCellJsonMarkup = 37;

inline void append_cell_json(std::string& out, std::string_view text) {
    out.append(R"({"content":[{"inlines":[{"Text":)");
    append_json_string(out, text);
    out.append("}]}]}");
}

// One table with synthetic headers Col1..Col<columns> and `rows` rows of
// `columns` cells; `cell_at(row, column)` gives each cell's text. A table of
// no rows is written as one row of one empty cell (callers pass columns >= 1).
// Each cell is checked against the output budget before it is written: a
// cell that would take `out` past it is not written, and the size `out` would
// have reached is returned (the table is then unfinished, and the caller
// gives up). The caption names at least `spanned_rows` x `spanned_columns`,
// the range the sheet's cells cover.
template <class CellAt>
std::optional<std::uint64_t> append_table_json(std::string& out, std::uint64_t position, std::uint64_t rows,
                                               std::uint64_t columns, CellAt&& cell_at,
                                               std::uint64_t spanned_rows = 0, std::uint64_t spanned_columns = 0) {
    const std::uint64_t shown_rows = rows == 0 ? 1 : rows;
    out.append(R"({"caption":)");
    append_json_string(out, table_caption(position, std::max(shown_rows, spanned_rows), std::max(columns, spanned_columns)));
    out.append(R"(,"headers":[)");
    for (std::uint64_t c = 1; c <= columns; ++c) {
        if (c > 1) out.push_back(',');
        out.append("\"Col");
        append_json_unsigned(out, c);
        out.push_back('"');
    }
    out.append(R"(],"rows":[)");
    if (rows == 0) {
        out.push_back('[');
        append_cell_json(out, {});
        out.push_back(']');
    }
    for (std::uint64_t r = 0; r < rows; ++r) {
        if (r > 0) out.push_back(',');
        out.push_back('[');
        for (std::uint64_t c = 0; c < columns; ++c) {
            if (c > 0) out.push_back(',');
            // Checked before the cell is written, so a long text repeated
            // over many cells never takes the output past the budget.
            const std::string_view text = cell_at(r, c);
            const std::uint64_t reached = out.size() + kCellJsonMarkup + json_string_size(text);
            if (over_output_budget(reached)) return reached;
            append_cell_json(out, text);
        }
        out.push_back(']');
    }
    out.append(R"(],"synthetic_headers":true})");
    return std::nullopt;
}

}  // namespace quorvane

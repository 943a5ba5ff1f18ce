#pragma once
// One worksheet as a rectangle of cell texts, with its formulas.
//
//   auto grid = read_worksheet(package, sheet.path, context, style_aware_values);
//   for (std::uint64_t r = 0; r < grid->row_count(); ++r)
//       for (std::string_view text : grid->row(r)) ...     // column_count texts per row
//
// The rectangle starts at the first occupied row and column. It is dense
// (every row and column between the first and last occupied ones) while it
// holds at most limits::dense_grid_cells cells; beyond that it keeps only the
// occupied rows and columns. An empty text is an empty cell. The texts are
// views into storage the grid owns or shares, valid as long as the grid.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/package.hpp"
#include "xlsx/workbook.hpp"

namespace quorvane {

class SheetGrid;

// Appends texts and hands out views that stay valid while the arena lives
// (blocks never move).
class TextArena {
public:
    std::string_view store(std::string_view text);

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};

class SheetGrid {
public:
    std::uint64_t row_count() const { return row_count_; }
    // The number of columns of every row (0 only when there are no rows).
    std::uint64_t column_count() const { return column_count_; }
    std::string_view cell(std::uint64_t row, std::uint64_t column) const {
        return cells_[row * column_count_ + column];
    }
    std::span<const std::string_view> row(std::uint64_t row) const {
        return {cells_.data() + row * column_count_, static_cast<std::size_t>(column_count_)};
    }
    // The rows and columns that the sheet's cells span, from the first
    // occupied to the last: more than the counts when far-apart cells are
    // laid out without the empty rows and columns between them. Captions
    // name this range.
    std::uint64_t spanned_rows() const { return std::max(spanned_rows_, row_count_); }
    std::uint64_t spanned_columns() const { return std::max(spanned_columns_, column_count_); }
    // Keeps the first `rows` rows and the first `columns` columns (each at
    // most the current count); an empty result has no rows and no columns.
    void truncate(std::uint64_t rows, std::uint64_t columns);

    // One entry per cell with a non-empty formula, in document order.
    std::vector<FormulaCell> formulas;

private:
    friend class GridBuilder;
    friend std::expected<SheetGrid, PackageError> read_worksheet(Package&, std::string_view,
                                                               const WorkbookContext&, bool);
    std::uint64_t row_count_ = 0;
    std::uint64_t column_count_ = 0;
    std::uint64_t spanned_rows_ = 0;  // set for sparse grids only
    std::uint64_t spanned_columns_ = 0;
    std::vector<std::string_view> cells_;  // row-major
    // What the views point into: the worksheet part, the shared strings and
    // the texts made while reading.
    std::vector<std::shared_ptr<const void>> keep_alive_;
    std::shared_ptr<TextArena> texts_;
};

// The options of the two spreadsheet roads (tables IR and Markdown).
struct XlsxReadOptions {
    bool style_aware_values = false;  // format numbers by their number format
    bool streaming_rows = false;      // accepted; changes nothing
    bool include_document_properties = false;
    bool trim_edges = false;          // trim trailing empty rows and columns (renderer)
};

// Reads the worksheet part `part_name` of the package. A missing part gives
// an empty grid. With style_aware_values numbers are written by their cell's
// number format (dates, percents, currencies, fixed decimals); without it a
// number is its stored text. A grid of more than limits::table_cells cells,
// or of more cell text than limits::grid_text_bytes, is refused.
std::expected<SheetGrid, PackageError> read_worksheet(Package& package, std::string_view part_name,
                                                    const WorkbookContext& context,
                                                    bool style_aware_values);

}  // namespace quorvane

/*
 * Lays the collected cells out as one row-major grid, choosing between two shapes. When the
 * bounding rectangle is small enough, it is filled whole, gaps included; otherwise rows and
 * columns without cells are dropped and the rest move together. Both ways write in document order
 * into empty slots, so the last cell at a place wins. The total text size is checked after the
 * layout.
 */
#include "sheet_reader/grid_builder.hpp"

#include <algorithm>

#include "core/limits.hpp"
#include <limits>

namespace quorvane {

namespace {

// rows x columns, or none when it overflows 64 bits.
std::optional<std::uint64_t> product(std::uint64_t rows, std::uint64_t columns) {
    std::uint64_t cells;
    if (__builtin_mul_overflow(rows, columns, &cells)) return std::nullopt;
    return cells;
}

std::vector<std::uint64_t> sorted_unique(std::vector<std::uint64_t> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The value must be present in the list: the lower bound is then its exact index.
std::size_t position_in(const std::vector<std::uint64_t>& sorted, std::uint64_t value) {
    return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin());
}

// The digits are produced by hand, lowest first, because std::to_string has no 128-bit overload;
// do-while still prints a zero.
PackageError too_many_cells(unsigned __int128 cells) {
    std::string count;
    do {
        count.insert(count.begin(), static_cast<char>('0' + static_cast<int>(cells % 10)));
        cells /= 10;
    } while (cells > 0);
    return PackageError::xml("worksheet too large: " + count + " cells");
}

std::expected<void, PackageError> check_text_size(const std::vector<std::string_view>& cells) {
    std::uint64_t bytes = 0;
    for (std::string_view text : cells) bytes += text.size();
    if (bytes <= limits::grid_text_bytes) return {};
    return std::unexpected(
        PackageError::xml("worksheet too large: " + std::to_string(bytes) + " bytes of cell text"));
}

}  // namespace

std::expected<void, PackageError> GridBuilder::build(SheetGrid& grid) const {
    if (cells_.empty()) return {};
    const std::uint64_t height = max_row_ - min_row_ + 1;  // wraps to 0 only for the full range
    const std::uint64_t width = max_column_ - min_column_ + 1;
    // A wrapped height or width of 0 stands for 2^64, so it counts as too large for the dense
    // layout rather than as empty.
    const auto dense_cells = height == 0 || width == 0 ? std::nullopt : product(height, width);
    if (dense_cells && *dense_cells <= limits::dense_grid_cells) {
        build_dense(grid, height, width);
    } else if (auto built = build_sparse(grid); !built) {
        return built;
    }
    // Counts the text in each filled slot, so text replaced by a later cell at the same place does
    // not count.
    return check_text_size(grid.cells_);
}

void GridBuilder::build_dense(SheetGrid& grid, std::uint64_t height, std::uint64_t width) const {
    grid.row_count_ = height;
    grid.column_count_ = width;
    grid.cells_.assign(height * width, std::string_view{});
    // Document order: a later cell at the same place replaces an earlier one.
    for (const Cell& cell : cells_) {
        grid.cells_[(cell.row - min_row_) * width + (cell.column - min_column_)] = cell.text;
    }
}

std::expected<void, PackageError> GridBuilder::build_sparse(SheetGrid& grid) const {
    std::vector<std::uint64_t> rows, columns;
    rows.reserve(cells_.size());
    columns.reserve(cells_.size());
    for (const Cell& cell : cells_) {
        rows.push_back(cell.row);
        columns.push_back(cell.column);
    }
    rows = sorted_unique(std::move(rows));
    columns = sorted_unique(std::move(columns));
    // Multiplied in 128 bits so the product cannot wrap, and compared with the limit before the
    // grid is allocated.
    const unsigned __int128 cells = static_cast<unsigned __int128>(rows.size()) * columns.size();
    if (cells > limits::table_cells) return std::unexpected(too_many_cells(cells));
    grid.row_count_ = rows.size();
    grid.column_count_ = columns.size();
    // The full range the cells span; it wraps only for a range of 2^64 rows or
    // columns, which saturates.
    const std::uint64_t span_rows = max_row_ - min_row_ + 1, span_columns = max_column_ - min_column_ + 1;
    grid.spanned_rows_ = span_rows == 0 ? std::numeric_limits<std::uint64_t>::max() : span_rows;
    grid.spanned_columns_ = span_columns == 0 ? std::numeric_limits<std::uint64_t>::max() : span_columns;
    grid.cells_.assign(static_cast<std::size_t>(cells), std::string_view{});
    for (const Cell& cell : cells_) {
        // With rows {2, 900} and columns {0, 5}, the cell at row 900, column 0 lands at 1 * 2 + 0
        // = 2.
        grid.cells_[position_in(rows, cell.row) * columns.size() + position_in(columns, cell.column)] =
            cell.text;
    }
    return {};
}

}  // namespace quorvane

#pragma once
// Collects the cells of a worksheet in document order and lays them out as
// the grid's rectangle once the part is read.
#include <cstdint>
#include <expected>
#include <limits>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "xlsx/sheet_reader.hpp"

namespace quorvane {

class GridBuilder {
public:
    void add(std::uint64_t row, std::uint64_t column, std::string_view text) {
        cells_.push_back({row, column, text});
        min_row_ = std::min(min_row_, row);
        max_row_ = std::max(max_row_, row);
        min_column_ = std::min(min_column_, column);
        max_column_ = std::max(max_column_, column);
    }

    void reserve(std::size_t count) { cells_.reserve(count); }

    // Fills the rectangle of `grid` (which already owns what the texts point
    // into), or refuses a grid over the cell or text bounds.
    std::expected<void, PackageError> build(SheetGrid& grid) const;

private:
    struct Cell {
        std::uint64_t row;
        std::uint64_t column;
        std::string_view text;
    };

    void build_dense(SheetGrid& grid, std::uint64_t height, std::uint64_t width) const;
    std::expected<void, PackageError> build_sparse(SheetGrid& grid) const;

    std::vector<Cell> cells_;
    std::uint64_t min_row_ = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t max_row_ = 0;
    std::uint64_t min_column_ = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t max_column_ = 0;
};

}  // namespace quorvane

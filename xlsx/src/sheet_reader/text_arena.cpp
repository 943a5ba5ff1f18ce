/*
 * Copies texts into blocks that stay where they are, so views handed out earlier survive later
 * stores, and cuts a grid down to its leading rows and columns in place.
 */
#include <algorithm>
#include <cstring>

#include "xlsx/sheet_reader.hpp"

namespace quorvane {

namespace {
constexpr std::size_t kBlockSize = 64 * 1024;
}  // namespace

std::string_view TextArena::store(std::string_view text) {
    if (text.empty()) return {};
    // The rest of the current block is given up when the text does not fit; a text over 64 KiB
    // gets a block of its own size.
    if (text.size() > capacity_ - used_) {
        const std::size_t size = std::max(kBlockSize, text.size());
        blocks_.push_back(std::make_unique<char[]>(size));
        used_ = 0;
        capacity_ = size;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, text.data(), text.size());
    used_ += text.size();
    return {at, text.size()};
}

void SheetGrid::truncate(std::uint64_t rows, std::uint64_t columns) {
    rows = std::min(rows, row_count_);
    columns = std::min(columns, column_count_);
    if (rows == 0 || columns == 0) {
        rows = 0;
        columns = 0;
    }
    if (columns != column_count_) {
        // Front to back, since rows only move towards the start: going from 3 columns to 2, row 1
        // moves from index 3 to 2.
        for (std::uint64_t r = 0; r < rows; ++r) {
            std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(r * column_count_), columns,
                        cells_.begin() + static_cast<std::ptrdiff_t>(r * columns));
        }
    }
    cells_.resize(rows * columns);
    // What remains is no longer the span the cells covered.
    if (rows != row_count_ || columns != column_count_) spanned_rows_ = spanned_columns_ = 0;
    row_count_ = rows;
    column_count_ = columns;
}

}  // namespace quorvane

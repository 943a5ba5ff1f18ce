#pragma once
// Tests that tell real tables from grids that only look like one: tables of
// contents, key/value forms, ragged grids and columns of running prose; and
// the text of one cell built from its items.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/page_records.hpp"
#include "tables/detected_table.hpp"

namespace folioscope {

// The grid reads as a table of contents: entries with dot leaders or dotted
// titles beside page references, or numbered sections with page numbers.
bool is_toc_like(const CellGrid& grid);

// (flag, ratio): the share of non-empty cells written as "Title ..... 12",
// and whether it is high enough to call the grid a contents listing. The
// ratio is NaN when the grid has no non-empty cell.
std::pair<bool, float> dot_leader_ratio(const CellGrid& grid);

// A cell's text from its items in the order given: joined with single
// spaces, except after a hyphen and before a raised or lowered item of
// another size.
std::string join_cell_items(std::span<const TextItem* const> items);

// Digits with "+", ",", "-" and "." only, at least one digit.
bool is_numeric_cell(std::string_view text);

// Cells whose text has at least one byte, over the given rows.
std::size_t count_filled_cells(std::span<const std::vector<std::string>> rows);

// True rejects the grid as a form of "Key:" labels with their values.
bool looks_like_key_value_form(const CellGrid& grid);

// True when most rows fill about the same number of cells.
bool column_count_consistency(const CellGrid& grid);

// True when the grid holds enough numbers, dates, codes or quantities.
bool looks_like_data_grid(const CellGrid& grid, bool strict);

// True when the grid reads as running prose cut into columns.
bool char_class_ratios_test(const CellGrid& grid);

}  // namespace folioscope

#pragma once
// The record every table detector reports.
#include <cstddef>
#include <string>
#include <vector>

namespace folioscope {

// Rows of cell texts, top row first.
using CellGrid = std::vector<std::vector<std::string>>;

struct DetectedTable {
    std::vector<float> columns;
    std::vector<float> rows;  // top first; the first entry is the table's top
    CellGrid cells;
    std::vector<std::size_t> item_indices;  // into the detector's item list
    bool toc_like = false;
};

// Takes the four lists over unchanged and records whether the cells read as
// a table of contents.
DetectedTable new_detected_table(std::vector<float> columns, std::vector<float> rows, CellGrid cells,
                                 std::vector<std::size_t> item_indices);

}  // namespace folioscope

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

}  // namespace folioscope

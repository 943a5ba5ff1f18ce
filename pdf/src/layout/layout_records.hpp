#pragma once
// The records of the layout pass: text columns and text lines.
#include <cstdint>
#include <vector>

#include "content/page_records.hpp"

namespace folioscope {

// An x interval of a page.
struct ColumnSpan {
    float left = 0.0f;
    float right = 0.0f;
};

// One line of text items of one page, items in reading order.
struct TextLine {
    std::vector<TextItem> items;
    float y = 0.0f;  // y of the item that opened the line
    std::uint32_t page = 0;
    float word_gap_ratio = 0.1f;
    bool in_column = false;  // read as the body of one text column of a multi-column page
};

}  // namespace folioscope

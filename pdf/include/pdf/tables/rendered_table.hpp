#pragma once
// The records in which the PDF Markdown conversion files the tables it
// accepts, page by page, and remembers the text items they took.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace folioscope {

// One filed table: its top (the first row position, 0 without rows) and its
// Markdown text.
struct RenderedTable {
    float top = 0.0f;
    std::string markdown;
};

// Page number to the tables filed for that page, in filing order.
using TablesByPage = std::map<std::uint32_t, std::vector<RenderedTable>>;

// Document indices of the text items taken by filed tables.
using TableItemIndices = std::unordered_set<std::size_t>;

}  // namespace folioscope

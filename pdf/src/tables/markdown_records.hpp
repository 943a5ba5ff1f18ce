#pragma once
// The per-document records that reach the Markdown writer besides the lines:
// tables and image placeholders filed per page, and the pages whose lines
// were assembled from several column areas.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "structure/struct_records.hpp"

namespace folioscope {

// A table already written as Markdown, placed on its page by `top`.
struct RenderedTable {
    float top = 0.0f;
    std::string markdown;
};

// An image placeholder, placed on its page by `y`.
struct PlacedImage {
    float y = 0.0f;
    std::string markdown;
};

using TablesByPage = std::unordered_map<std::uint32_t, std::vector<RenderedTable>>;
using ImagesByPage = std::unordered_map<std::uint32_t, std::vector<PlacedImage>>;
using AreaSplitPages = std::unordered_set<std::uint32_t>;

// Page number to (marked-content id to structure role), from the tagged
// structure tree.
using StructRoleMap = std::unordered_map<std::uint32_t, std::unordered_map<std::int64_t, StructRole>>;

}  // namespace folioscope

#pragma once
// Tables described by a tagged document's structure tree (gathered by
// structure/struct_table_collectors.hpp), mapped onto the text items of one
// page region through their marked-content ids.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "structure/struct_records.hpp"
#include "tables/detected_table.hpp"

namespace folioscope {

// One table per StructTable that has rows on this page and enough matched
// cells; item indices are into `items`.
std::vector<DetectedTable> detect_struct_tables(std::span<const TextItem> items,
                                                std::span<const StructTable> tables, std::uint32_t page);

// Assigns each value to a distinct position, in order, with the least total
// distance; with at least as many values as positions, the first positions
// in order. Returns indices into `positions`.
std::vector<std::size_t> align_positions_dp(std::span<const float> values, std::span<const float> positions);

}  // namespace folioscope

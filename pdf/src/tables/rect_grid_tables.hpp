#pragma once
// Tables from one group of rectangles: cell boxes read as a grid between
// their distinct edges, and wide row stripes read with the text inside them.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "tables/detected_table.hpp"
#include "tables/rect_box.hpp"

namespace folioscope {

// What one run of the edge-grid builder gives.
struct EdgeGridOutcome {
    enum class Kind : std::uint8_t {
        Built,              // `table` holds the table
        RetryWithoutFrame,  // too few rows with text; worth a run without a frame box
        Rejected,           // the group is not a table of this kind
    };
    Kind kind = Kind::Rejected;
    std::optional<DetectedTable> table;
};

// The grid whose columns lie between the distinct x edges of the boxes not
// excluded and whose rows lie between the distinct y edges of all boxes,
// filled with the items of `page`. `excluded` has one flag per box (or is
// empty: nothing excluded); `second_try` asks more content of the grid.
EdgeGridOutcome edge_grid_table(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                std::uint32_t page, const std::vector<bool>& excluded, bool second_try);

// The edge grid; when it has too few rows with text and a frame box (one that
// starts at the page corner and covers the group) is among many row edges,
// a second run without the frame's x edges.
std::optional<DetectedTable> edge_grid_table_with_frame_retry(std::span<const TextItem> items,
                                                              std::span<const RectBox> boxes, std::uint32_t page);

// Row stripes: most boxes equally wide and wider than 200; rows between the
// stripes' edges, columns from the text alignment.
std::optional<DetectedTable> banded_rows_table(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                               std::uint32_t page);

}  // namespace folioscope

#pragma once
// Groups of rectangles that touch or nearly touch.
#include <cstddef>
#include <span>
#include <vector>

#include "tables/rect_box.hpp"

namespace folioscope {

// Indices into a list of boxes, ascending.
using RectGroup = std::vector<std::size_t>;

// Union-find state of one grouping: one entry per box.
struct RectGroups {
    std::vector<std::size_t> parent;
    std::vector<std::size_t> rank;
    std::vector<std::size_t> size;
};

// The root of `index`; every box on the walked path is re-pointed at it.
std::size_t union_find_root(std::vector<std::size_t>& parent, std::size_t index);

// Two boxes touch when, each grown by 3 on every side, they overlap or meet:
// a gap of up to 6 along both axes. A box with a NaN coordinate has no place
// and touches nothing.
bool rects_touch(const RectBox& a, const RectBox& b);

// The groups of touching boxes (touching is transitive) that hold at least
// `min_size` boxes, ordered by the index of their union-find root. Boxes are
// joined pair by pair in index order, union by rank; once a box's group holds
// 2000 boxes that box is compared no further. Neighbours are found through a
// grid index, so the work grows with the touching pairs, not with all pairs.
std::vector<RectGroup> cluster_touching_rects(std::span<const RectBox> boxes, std::size_t min_size);

}  // namespace folioscope

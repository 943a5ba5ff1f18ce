#pragma once
// Groups of rectangles that touch or nearly touch.
#include <cstddef>
#include <deque>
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

// The touching groups of the box lists one page's table passes cluster, each
// list clustered once: the rectangle detector and its area search cluster
// the same boxes, the area split of the page often the same again, and a
// page read again in a later round clusters them all once more. Lists are
// the same when their boxes are the same bit for bit.
class PageRectClusters {
public:
    // cluster_touching_rects(boxes, min_size), computed on the first request
    // for these boxes and this minimum. The groups stay valid while this
    // object lives.
    const std::vector<RectGroup>& groups(std::span<const RectBox> boxes, std::size_t min_size);

private:
    struct Clustered {
        std::vector<RectBox> boxes;
        std::size_t min_size = 0;
        std::vector<RectGroup> groups;
    };
    std::deque<Clustered> clustered_;  // a deque: the groups handed out stay where they are
};

}  // namespace folioscope

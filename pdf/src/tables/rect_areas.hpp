#pragma once
// Places where rectangles cluster on a page or region that gave no
// rectangle table: dense fields of small boxes, groups of boxes around a
// block of text, or on pages with very few rectangles a small cluster.
#include <cstddef>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "tables/cluster_touching_rects.hpp"
#include "tables/rect_box.hpp"

namespace folioscope {

// A dense field is a cluster of at least `min_boxes` touching boxes, counted
// from clusters of at least `min_cluster`, whose bounds lie between these
// widths and heights in points.
namespace dense_field {
inline constexpr std::size_t min_cluster = 6;
inline constexpr std::size_t min_boxes = 30;
inline constexpr float min_width = 30.0f;
inline constexpr float max_width = 400.0f;
inline constexpr float min_height = 10.0f;
inline constexpr float max_height = 400.0f;
}  // namespace dense_field

// One area: its boxes (empty for the small-page rule) and the bounds of the
// boxes it was made from.
struct RectArea {
    std::vector<RectBox> rects;
    float top = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
};

// The areas of `boxes` (the cleaned boxes of a call of the rectangle table
// detector) and of `leftover` (its groups that gave no table), ordered by
// `left`; or the areas of the small-page rule in group order; or none.
// The touching groups of `boxes` come from `clusters`.
std::vector<RectArea> find_rect_areas(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                      std::span<const std::vector<RectBox>> leftover, PageRectClusters& clusters);

}  // namespace folioscope

#include "tables/rect_areas.hpp"

#include <algorithm>
#include <cmath>

#include "layout/text_measures.hpp"

namespace folioscope {

namespace {

// Items this many points outside a block's bounds still count as in it.
constexpr float kNearBlockMargin = 15.0f;
// A leftover group encloses a text block when it has at least this many
// boxes and items near it, is between these heights, and no wider than the
// limit (the wider one for a group of the dense size).
constexpr std::size_t kMinBlockBoxes = 6;
constexpr std::size_t kMinBlockItems = 6;
constexpr float kMinBlockHeight = 100.0f;
constexpr float kMaxBlockHeight = 600.0f;
constexpr float kMaxBlockWidth = 500.0f;
constexpr float kMaxDenseBlockWidth = 800.0f;
// Areas join when they overlap in height by more than this share of the
// lower one, stand nearer than the gap in points, and join no wider than
// the limit.
constexpr float kMinJoinOverlap = 0.5f;
constexpr float kMaxJoinGap = 50.0f;
constexpr float kMaxJoinedWidth = 400.0f;
// A small page holds from the minimum to the maximum number of boxes; its
// clusters of at least the minimum keep boxes up to this multiple of the
// median height, need two of them, and lie between these heights.
constexpr std::size_t kMinSmallPageBoxes = 4;
constexpr std::size_t kMaxSmallPageBoxes = 6;
constexpr float kMaxBoxHeightFactor = 4.0f;
constexpr float kMinSmallAreaHeight = 10.0f;
constexpr float kMaxSmallAreaHeight = 300.0f;
// The main search runs on pages of at least this many boxes.
constexpr std::size_t kMinMainSearchBoxes = 6;

RectArea area_of(std::vector<RectBox> rects, const BoxBounds& bounds) {
    return {std::move(rects), bounds.top, bounds.bottom, bounds.left, bounds.right};
}

bool within(float value, float low, float high) { return value >= low && value <= high; }

std::vector<RectBox> boxes_at(std::span<const RectBox> boxes, const RectGroup& group) {
    std::vector<RectBox> result;
    result.reserve(group.size());
    for (auto i : group) result.push_back(boxes[i]);
    return result;
}

// Fields of at least 30 touching boxes of a modest size.
void add_dense_clusters(std::span<const RectBox> boxes, PageRectClusters& clusters, std::vector<RectArea>& areas) {
    for (const auto& group : clusters.groups(boxes, dense_field::min_cluster)) {
        if (group.size() < dense_field::min_boxes) continue;
        auto members = boxes_at(boxes, group);
        auto b = bounds_of(members);
        if (within(b.right - b.left, dense_field::min_width, dense_field::max_width) && within(b.top - b.bottom, dense_field::min_height, dense_field::max_height)) {
            areas.push_back(area_of(std::move(members), b));
        }
    }
}

std::size_t count_items_near(std::span<const TextItem> items, const BoxBounds& b) {
    return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [&](const TextItem& item) {
        return within(item.x, b.left - kNearBlockMargin, b.right + kNearBlockMargin) &&
               within(item.y, b.bottom - kNearBlockMargin, b.top + kNearBlockMargin);
    }));
}

// Leftover groups that enclose a block of text; true when one made an area.
bool add_text_blocks(std::span<const TextItem> items, std::span<const std::vector<RectBox>> leftover,
                     std::vector<RectArea>& areas) {
    bool made = false;
    for (const auto& group : leftover) {
        if (group.size() < kMinBlockBoxes) continue;
        auto b = bounds_of(group);
        float width = b.right - b.left;
        float max_width = group.size() >= dense_field::min_boxes ? kMaxDenseBlockWidth : kMaxBlockWidth;
        if (within(b.top - b.bottom, kMinBlockHeight, kMaxBlockHeight) && width <= max_width &&
            count_items_near(items, b) >= kMinBlockItems) {
            areas.push_back(area_of(group, b));
            made = true;
        }
    }
    return made;
}

float height_of(const RectArea& area) { return area.top - area.bottom; }

bool joins(const RectArea& a, const RectArea& m) {
    float overlap = std::min(a.top, m.top) - std::max(a.bottom, m.bottom);
    float gap = std::max(a.left, m.left) - std::min(a.right, m.right);
    float joined_width = std::max(a.right, m.right) - std::min(a.left, m.left);
    return overlap > kMinJoinOverlap * std::min(height_of(a), height_of(m)) && gap < kMaxJoinGap &&
           joined_width <= kMaxJoinedWidth;
}

void absorb(RectArea& into, RectArea& from) {
    into.left = std::min(into.left, from.left);
    into.bottom = std::min(into.bottom, from.bottom);
    into.right = std::max(into.right, from.right);
    into.top = std::max(into.top, from.top);
    into.rects.insert(into.rects.end(), from.rects.begin(), from.rects.end());
}

// One pass of joining neighbours; true when some area joined another.
bool join_pass(std::vector<RectArea>& areas) {
    sort_stably(areas.begin(), areas.end(), [](const RectArea& a, const RectArea& b) { return a.left < b.left; });
    std::vector<RectArea> joined;
    bool any = false;
    for (auto& area : areas) {
        auto target = std::find_if(joined.begin(), joined.end(), [&](const RectArea& m) { return joins(area, m); });
        if (target == joined.end()) {
            joined.push_back(std::move(area));
        } else {
            absorb(*target, area);
            any = true;
        }
    }
    areas = std::move(joined);
    return any;
}

std::vector<RectArea> main_search(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                  std::span<const std::vector<RectBox>> leftover, PageRectClusters& clusters) {
    std::vector<RectArea> areas;
    add_dense_clusters(boxes, clusters, areas);
    bool text_block = add_text_blocks(items, leftover, areas);
    while (areas.size() >= 2 && join_pass(areas)) {
    }
    if (areas.size() >= 2 || text_block) return areas;
    return {};
}

std::vector<RectArea> small_page_areas(std::span<const RectBox> boxes, PageRectClusters& clusters) {
    std::vector<RectArea> areas;
    for (const auto& group : clusters.groups(boxes, kMinSmallPageBoxes)) {
        auto members = boxes_at(boxes, group);
        float hm = median_height(members);
        std::vector<RectBox> retained;
        for (const auto& box : members) {
            if (box.height <= kMaxBoxHeightFactor * hm) retained.push_back(box);
        }
        if (retained.size() < 2) continue;
        auto b = bounds_of(retained);
        if (within(b.top - b.bottom, kMinSmallAreaHeight, kMaxSmallAreaHeight)) areas.push_back(area_of({}, b));
    }
    return areas;
}

}  // namespace

std::vector<RectArea> find_rect_areas(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                      std::span<const std::vector<RectBox>> leftover, PageRectClusters& clusters) {
    std::vector<RectArea> areas;
    if (boxes.size() >= kMinMainSearchBoxes) areas = main_search(items, boxes, leftover, clusters);
    if (areas.empty() && boxes.size() >= kMinSmallPageBoxes && boxes.size() <= kMaxSmallPageBoxes) {
        areas = small_page_areas(boxes, clusters);
    }
    return areas;
}

}  // namespace folioscope

#include "tables/rect_areas.hpp"

#include <algorithm>
#include <cmath>

#include "layout/text_measures.hpp"
#include "tables/cluster_touching_rects.hpp"

namespace folioscope {

namespace {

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
void add_dense_clusters(std::span<const RectBox> boxes, std::vector<RectArea>& areas) {
    for (const auto& group : cluster_touching_rects(boxes, 6)) {
        if (group.size() < 30) continue;
        auto members = boxes_at(boxes, group);
        auto b = bounds_of(members);
        if (within(b.right - b.left, 30.0f, 400.0f) && within(b.top - b.bottom, 10.0f, 400.0f)) {
            areas.push_back(area_of(std::move(members), b));
        }
    }
}

std::size_t count_items_near(std::span<const TextItem> items, const BoxBounds& b) {
    return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [&](const TextItem& item) {
        return within(item.x, b.left - 15.0f, b.right + 15.0f) && within(item.y, b.bottom - 15.0f, b.top + 15.0f);
    }));
}

// Leftover groups that enclose a block of text; true when one made an area.
bool add_text_blocks(std::span<const TextItem> items, std::span<const std::vector<RectBox>> leftover,
                     std::vector<RectArea>& areas) {
    bool made = false;
    for (const auto& group : leftover) {
        if (group.size() < 6) continue;
        auto b = bounds_of(group);
        float width = b.right - b.left;
        float max_width = group.size() >= 30 ? 800.0f : 500.0f;
        if (within(b.top - b.bottom, 100.0f, 600.0f) && width <= max_width && count_items_near(items, b) >= 6) {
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
    return overlap > 0.5f * std::min(height_of(a), height_of(m)) && gap < 50.0f && joined_width <= 400.0f;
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
                                  std::span<const std::vector<RectBox>> leftover) {
    std::vector<RectArea> areas;
    add_dense_clusters(boxes, areas);
    bool text_block = add_text_blocks(items, leftover, areas);
    while (areas.size() >= 2 && join_pass(areas)) {
    }
    if (areas.size() >= 2 || text_block) return areas;
    return {};
}

std::vector<RectArea> small_page_areas(std::span<const RectBox> boxes) {
    std::vector<RectArea> areas;
    for (const auto& group : cluster_touching_rects(boxes, 4)) {
        auto members = boxes_at(boxes, group);
        float hm = median_height(members);
        std::vector<RectBox> retained;
        for (const auto& box : members) {
            if (box.height <= 4.0f * hm) retained.push_back(box);
        }
        if (retained.size() < 2) continue;
        auto b = bounds_of(retained);
        if (within(b.top - b.bottom, 10.0f, 300.0f)) areas.push_back(area_of({}, b));
    }
    return areas;
}

}  // namespace

std::vector<RectArea> find_rect_areas(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                      std::span<const std::vector<RectBox>> leftover) {
    std::vector<RectArea> areas;
    if (boxes.size() >= 6) areas = main_search(items, boxes, leftover);
    if (areas.empty() && boxes.size() >= 4 && boxes.size() <= 6) areas = small_page_areas(boxes);
    return areas;
}

}  // namespace folioscope

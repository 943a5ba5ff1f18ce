// Path operators to rectangles and segments. All geometry is 32-bit float;
// a comparison with NaN is false, so a NaN coordinate never makes a box and
// never closes a subpath, and nothing here sizes memory from a coordinate.
#include "content/path_collector.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace folioscope {
namespace {

// Points closer than this in x and in y count as the same point.
constexpr float kSamePoint = 0.01f;
// A box side may stray this far from the box's bounds...
constexpr float kBoxSlack = 0.5f;
// ...and the box must be wider and higher than this.
constexpr float kMinBoxSide = 1.0f;
// Clipping boxes that differ by less than this in every value are one box.
constexpr float kSameClipBox = 0.5f;
// A painted box no thicker than this is a ruling line: many producers draw
// table rules as thin filled rectangles instead of stroked lines.
constexpr float kMaxRuleThickness = 2.0f;

enum class PathAction : std::uint8_t { Move, Line, Close, Rectangle, Stroke, CloseStroke, Fill, End, Clip };

struct PathOperator {
    std::uint32_t code;  // operator_code of the keyword
    std::size_t operands;
    PathAction action;
};

constexpr std::array<PathOperator, 16> kPathOperators{{
    {operator_code("m"), 2, PathAction::Move},          {operator_code("l"), 2, PathAction::Line},
    {operator_code("h"), 0, PathAction::Close},         {operator_code("re"), 4, PathAction::Rectangle},
    {operator_code("S"), 0, PathAction::Stroke},        {operator_code("B"), 0, PathAction::Stroke},
    {operator_code("B*"), 0, PathAction::Stroke},       {operator_code("s"), 0, PathAction::CloseStroke},
    {operator_code("b"), 0, PathAction::CloseStroke},   {operator_code("b*"), 0, PathAction::CloseStroke},
    {operator_code("f"), 0, PathAction::Fill},          {operator_code("F"), 0, PathAction::Fill},
    {operator_code("f*"), 0, PathAction::Fill},         {operator_code("n"), 0, PathAction::End},
    {operator_code("W"), 0, PathAction::Clip},          {operator_code("W*"), 0, PathAction::Clip},
}};

bool differs(Point a, Point b) { return std::fabs(a.x - b.x) > kSamePoint || std::fabs(a.y - b.y) > kSamePoint; }

// Minimum and maximum that ignore a NaN operand.
struct Bounds {
    float min_x, max_x, min_y, max_y;
};

Bounds bounds_of(std::span<const PathSegment> group) {
    Bounds bounds{group[0].x1, group[0].x1, group[0].y1, group[0].y1};
    auto take = [&](float x, float y) {
        bounds.min_x = std::fmin(bounds.min_x, x);
        bounds.max_x = std::fmax(bounds.max_x, x);
        bounds.min_y = std::fmin(bounds.min_y, y);
        bounds.max_y = std::fmax(bounds.max_y, y);
    };
    for (const PathSegment& segment : group) {
        take(segment.x1, segment.y1);
        take(segment.x2, segment.y2);
    }
    return bounds;
}

bool near_either(float value, float low, float high) {
    return std::fabs(value - low) < kBoxSlack || std::fabs(value - high) < kBoxSlack;
}

// The axis-aligned box that four segments draw (steps after closing), as
// min corner, width and height in untransformed space.
std::optional<std::array<float, 4>> box_of_four(std::span<const PathSegment> group, float min_side = kMinBoxSide) {
    if (group.size() != 4) return std::nullopt;
    Bounds b = bounds_of(group);
    for (const PathSegment& s : group) {
        if (!near_either(s.x1, b.min_x, b.max_x) || !near_either(s.x2, b.min_x, b.max_x)) return std::nullopt;
        if (!near_either(s.y1, b.min_y, b.max_y) || !near_either(s.y2, b.min_y, b.max_y)) return std::nullopt;
    }
    float width = b.max_x - b.min_x;
    float height = b.max_y - b.min_y;
    if (!(width > min_side) || !(height > min_side)) return std::nullopt;
    return std::array<float, 4>{b.min_x, b.min_y, width, height};
}

// The box test of one filled group: three sides are closed back to the
// start of the first; then exactly four sides must form a box.
std::optional<std::array<float, 4>> box_of_segments(std::span<const PathSegment> group, float min_side = kMinBoxSide) {
    if (group.size() != 3) return box_of_four(group, min_side);
    Point end{group[2].x2, group[2].y2};
    Point first{group[0].x1, group[0].y1};
    if (!differs(end, first)) return std::nullopt;
    const std::array<PathSegment, 4> closed{group[0], group[1], group[2], PathSegment{end.x, end.y, first.x, first.y}};
    return box_of_four(closed, min_side);
}

// Float to signed 32-bit integer toward zero, saturating; NaN gives 0.
std::int32_t saturating_i32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

struct ClipKey {
    std::uint32_t page;
    std::int32_t x, y, width, height;
    auto operator<=>(const ClipKey&) const = default;
};

ClipKey clip_key(const PageRect& rect) {
    return ClipKey{rect.page, saturating_i32(2.0f * rect.x), saturating_i32(2.0f * rect.y),
                   saturating_i32(2.0f * rect.width), saturating_i32(2.0f * rect.height)};
}

bool same_clip_box(const PageRect& a, const PageRect& b) {
    return a.page == b.page && std::fabs(a.x - b.x) < kSameClipBox && std::fabs(a.y - b.y) < kSameClipBox &&
           std::fabs(a.width - b.width) < kSameClipBox && std::fabs(a.height - b.height) < kSameClipBox;
}

// Sorted by their rounded values, then each box that repeats the last one
// kept (within half a unit) is dropped.
void merge_clip_boxes(std::vector<PageRect>& boxes) {
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const PageRect& a, const PageRect& b) { return clip_key(a) < clip_key(b); });
    std::vector<PageRect> kept;
    kept.reserve(boxes.size());
    for (const PageRect& box : boxes)
        if (kept.empty() || !same_clip_box(kept.back(), box)) kept.push_back(box);
    boxes = std::move(kept);
}

float number_operand(std::span<const Operand> operands, std::size_t index) { return operands[index].number_or(0.0f); }

}  // namespace

bool PathCollector::apply(std::string_view op, std::span<const Operand> operands, const Matrix& ctm) {
    const std::uint32_t code = operator_code(op);
    auto found = std::find_if(kPathOperators.begin(), kPathOperators.end(),
                              [&](const PathOperator& entry) { return entry.code == code; });
    if (found == kPathOperators.end()) return false;
    if (operands.size() < found->operands) return true;
    auto at = [&](std::size_t index) { return number_operand(operands, index); };
    switch (found->action) {
        case PathAction::Move: move_to(at(0), at(1)); break;
        case PathAction::Line: line_to(at(0), at(1)); break;
        case PathAction::Close: close_subpath(); break;
        case PathAction::Rectangle: rectangle(at(0), at(1), at(2), at(3), ctm); break;
        case PathAction::Stroke: stroke(ctm); break;
        case PathAction::CloseStroke: close_and_stroke(ctm); break;
        case PathAction::Fill: fill(ctm); break;
        case PathAction::End: end_path(); break;
        case PathAction::Clip: clip(ctm); break;
    }
    return true;
}

void PathCollector::move_to(float x, float y) {
    current_ = start_ = Point{x, y};
    has_current_ = has_start_ = true;
}

void PathCollector::line_to(float x, float y) {
    if (!has_current_) return;
    pending_.push_back(PathSegment{current_.x, current_.y, x, y});
    current_ = Point{x, y};
}

bool PathCollector::close_segment_needed() const { return has_current_ && has_start_ && differs(current_, start_); }

void PathCollector::close_subpath() {
    if (has_current_ && has_start_) {
        if (differs(current_, start_)) pending_.push_back(PathSegment{current_.x, current_.y, start_.x, start_.y});
        current_ = start_;
    }
    close_pending();
}

// The pending segments become a subpath of their own; both lists keep their
// storage for the paths to come.
void PathCollector::close_pending() {
    if (pending_.empty()) return;
    subpath_segments_.insert(subpath_segments_.end(), pending_.begin(), pending_.end());
    subpath_ends_.push_back(subpath_segments_.size());
    pending_.clear();
}

std::span<const PathSegment> PathCollector::subpath(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : subpath_ends_[index - 1];
    return std::span<const PathSegment>(subpath_segments_).subspan(begin, subpath_ends_[index] - begin);
}

// A box's corner and its opposite corner under the matrix. An upright
// matrix scales the sides; a turned one (a page shown with /Rotate, a
// landscape table drawn under a quarter-turn) swaps them, so the sides come
// from the opposite corner rather than from the scale alone, which would
// give such a box no width and no height.
PageRect PathCollector::transformed_box(float x, float y, float width, float height, const Matrix& ctm) const {
    const Point corner = transform_point(ctm, x, y);
    if (ctm.b == 0.0f && ctm.c == 0.0f) return PageRect{corner.x, corner.y, width * ctm.a, height * ctm.d, page_};
    const Point opposite = transform_point(ctm, x + width, y + height);
    return PageRect{corner.x, corner.y, opposite.x - corner.x, opposite.y - corner.y, page_};
}

void PathCollector::rectangle(float x, float y, float width, float height, const Matrix& ctm) {
    re_rects_.push_back(transformed_box(x, y, width, height, ctm));
}

// Each painted rectangle thin on one axis and longer on the other becomes a
// segment along its middle, so that rule detection sees it as a line.
void PathCollector::add_thin_rules(std::span<const PageRect> painted) {
    for (const PageRect& rect : painted) {
        const float left = std::fmin(rect.x, rect.x + rect.width);
        const float bottom = std::fmin(rect.y, rect.y + rect.height);
        const float width = std::fabs(rect.width);
        const float height = std::fabs(rect.height);
        if (height > 0.0f && height <= kMaxRuleThickness && width > height) {
            const float middle = bottom + 0.5f * height;
            segments_.push_back(PageSegment{left, middle, left + width, middle, page_});
        } else if (width > 0.0f && width <= kMaxRuleThickness && height > width) {
            const float middle = left + 0.5f * width;
            segments_.push_back(PageSegment{middle, bottom, middle, bottom + height, page_});
        }
    }
}

// Every subpath is stroked: those closed with "h" before the operator (a
// box drawn "m l l l h S") as well as the open one.
void PathCollector::stroke(const Matrix& ctm) {
    add_thin_rules(std::span<const PageRect>(re_rects_).subspan(path_rects_begin_));
    auto record = [&](const PathSegment& s) {
        Point from = transform_point(ctm, s.x1, s.y1);
        Point to = transform_point(ctm, s.x2, s.y2);
        segments_.push_back(PageSegment{from.x, from.y, to.x, to.y, page_});
    };
    for (const PathSegment& s : subpath_segments_) record(s);
    for (const PathSegment& s : pending_) record(s);
    end_path();
}

void PathCollector::close_and_stroke(const Matrix& ctm) {
    if (close_segment_needed()) pending_.push_back(PathSegment{current_.x, current_.y, start_.x, start_.y});
    stroke(ctm);
}

void PathCollector::fill(const Matrix& ctm) {
    close_pending();
    add_thin_rules(std::span<const PageRect>(re_rects_).subspan(path_rects_begin_));
    const std::size_t first_box = fill_rects_.size();
    // A box drawn as a path too thin to count as a box (a rule a line
    // thick, as table borders are often painted) is still a rule.
    std::vector<PageRect> thin_boxes;
    for (std::size_t index = 0; index < subpath_ends_.size(); ++index) {
        if (auto box = box_of_segments(subpath(index))) {
            fill_rects_.push_back(transformed_box((*box)[0], (*box)[1], (*box)[2], (*box)[3], ctm));
        } else if (auto thin = box_of_segments(subpath(index), 0.0f)) {
            thin_boxes.push_back(transformed_box((*thin)[0], (*thin)[1], (*thin)[2], (*thin)[3], ctm));
        }
    }
    add_thin_rules(std::span<const PageRect>(fill_rects_).subspan(first_box));
    add_thin_rules(thin_boxes);
    end_path();
}

void PathCollector::end_path() {
    path_rects_begin_ = re_rects_.size();
    pending_.clear();
    subpath_segments_.clear();
    subpath_ends_.clear();
    has_start_ = false;
    start_ = current_;
    has_current_ = false;
}

// The clipping path is examined, not consumed: the painting operator after
// "W" ends it.
void PathCollector::clip(const Matrix& ctm) {
    const std::span<const PathSegment> source =
        !pending_.empty() ? std::span<const PathSegment>(pending_)
                          : !subpath_ends_.empty() ? subpath(subpath_ends_.size() - 1) : std::span<const PathSegment>();
    // Only three or four sides can make a box.
    if (source.size() != 3 && source.size() != 4) return;
    std::array<PathSegment, 4> group{};
    std::copy(source.begin(), source.end(), group.begin());
    if (source.size() == 3) {
        Point end{group[2].x2, group[2].y2};
        if (!has_start_ || !differs(end, start_)) return;
        group[3] = PathSegment{end.x, end.y, start_.x, start_.y};
    }
    if (auto box = box_of_four(group)) clip_rects_.push_back(transformed_box((*box)[0], (*box)[1], (*box)[2], (*box)[3], ctm));
}

PathRecords PathCollector::finish() && {
    PathRecords records;
    records.segments = std::move(segments_);
    if (!re_rects_.empty()) {
        records.rects = std::move(re_rects_);
        return records;
    }
    if (clip_rects_.size() >= 2) merge_clip_boxes(clip_rects_);
    if (clip_rects_.size() > 3 || fill_rects_.empty())
        records.rects = std::move(clip_rects_);
    else
        records.rects = std::move(fill_rects_);
    return records;
}

}  // namespace folioscope

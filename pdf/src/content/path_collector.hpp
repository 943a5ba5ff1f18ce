#pragma once
// Rectangles and ruling segments of one page, gathered from its path
// operators while the page's content is walked.
//
//   PathCollector paths(page_number);
//   for each operation: paths.apply(operation.op, operation.operands, ctm);
//   PathRecords records = std::move(paths).finish();
//
// Only straight segments count: curves never reach the collector and leave
// the current point where it was. Path coordinates are kept untransformed;
// the CTM current at the operator that makes a record ("re", a painting or a
// clipping operator) is applied then.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "content/content_operations.hpp"
#include "content/matrix.hpp"
#include "content/page_records.hpp"

namespace folioscope {

struct PathRecords {
    std::vector<PageRect> rects;
    std::vector<PageSegment> segments;
};

// One straight segment in untransformed user space.
struct PathSegment {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
};

class PathCollector {
public:
    explicit PathCollector(std::uint32_t page) : page_(page) {}

    // Hands one operator with its operands to the collector: "m", "l", "h",
    // "re", "S", "s", "B", "B*", "b", "b*", "f", "F", "f*", "n", "W", "W*".
    // A number operand is an Integer or Real (the first operands are used);
    // an operand of another kind counts as 0; an operator with too few
    // operands is ignored. Returns false for any other operator.
    bool apply(std::string_view op, std::span<const Operand> operands, const Matrix& ctm);

    void move_to(float x, float y);
    void line_to(float x, float y);
    void close_subpath();                                                      // "h"
    void rectangle(float x, float y, float width, float height, const Matrix& ctm);  // "re"
    void stroke(const Matrix& ctm);                                            // "S", "B", "B*"
    void close_and_stroke(const Matrix& ctm);                                  // "s", "b", "b*"
    void fill(const Matrix& ctm);                                              // "f", "F", "f*"
    void end_path();                                                           // "n"
    void clip(const Matrix& ctm);                                              // "W", "W*"

    // The page's rectangles and segments. Rectangles written with "re" win;
    // without any, more than three distinct clipping boxes; then boxes found
    // in filled paths; then the (up to three) clipping boxes.
    PathRecords finish() &&;

private:
    bool close_segment_needed() const;
    void close_pending();
    void add_thin_rules(std::span<const PageRect> painted);
    std::span<const PathSegment> subpath(std::size_t index) const;
    PageRect transformed_box(float x, float y, float width, float height, const Matrix& ctm) const;

    std::uint32_t page_;
    std::vector<PathSegment> pending_;
    // The closed subpaths of the current path, one after the other, and
    // where each ends in that list.
    std::vector<PathSegment> subpath_segments_;
    std::vector<std::size_t> subpath_ends_;
    Point current_;
    bool has_current_ = false;
    Point start_;
    bool has_start_ = false;
    std::vector<PageRect> re_rects_;
    // Where the rectangles of the path being built begin in re_rects_.
    std::size_t path_rects_begin_ = 0;
    std::vector<PageRect> fill_rects_;
    std::vector<PageRect> clip_rects_;
    std::vector<PageSegment> segments_;
};

}  // namespace folioscope

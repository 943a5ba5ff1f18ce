#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "content/content_operations.hpp"
#include "content/path_collector.hpp"

namespace folioscope {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Walks path operators of a content snippet as the page interpreter does:
// "cm" changes the CTM, every other operator goes to the collector.
PathRecords collect(const std::string& content) {
    auto operations = tokenize_content(content);
    EXPECT_FALSE(operations.fault()) << content;
    PathCollector paths(3);
    Matrix ctm;
    for (const Operation& operation : operations.operations()) {
        if (operation.op == "cm" && operation.operands.size() >= 6) {
            auto at = [&](std::size_t i) { return operation.operands[i].number_or(0.0f); };
            ctm = multiply_matrix(Matrix{at(0), at(1), at(2), at(3), at(4), at(5)}, ctm);
            continue;
        }
        paths.apply(operation.op, operation.operands, ctm);
    }
    return std::move(paths).finish();
}

std::string render(const PathRecords& records) {
    std::string out;
    auto number = [](float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return std::string(text);
    };
    for (const PageRect& r : records.rects)
        out += "R(" + number(r.x) + "," + number(r.y) + "," + number(r.width) + "," + number(r.height) + ") ";
    for (const PageSegment& s : records.segments)
        out += "S(" + number(s.x1) + "," + number(s.y1) + "," + number(s.x2) + "," + number(s.y2) + ") ";
    return out;
}

const char* kBox = "0 0 m 10 0 l 10 10 l 0 10 l ";  // three sides of a 10 x 10 box

TEST(PathCollector, OperatorSequences) {
    struct Case {
        std::string content;
        std::string expected;
    } cases[] = {
        {"10 20 30 40 re S", "R(10,20,30,40) "},
        // Subpaths closed with "h" are stroked with the open one.
        {std::string(kBox) + "h S", "S(0,0,10,0) S(10,0,10,10) S(10,10,0,10) S(0,10,0,0) "},
        {std::string(kBox) + "h 20 0 m 30 0 l S",
         "S(0,0,10,0) S(10,0,10,10) S(10,10,0,10) S(0,10,0,0) S(20,0,30,0) "},
        {std::string(kBox) + "s", "S(0,0,10,0) S(10,0,10,10) S(10,10,0,10) S(0,10,0,0) "},
        {"0 0 m 10 0 l 2 0 0 2 5 5 cm 10 10 l S", "S(5,5,25,5) S(25,5,25,25) "},  // CTM at "S"
        {std::string(kBox) + "h f", "R(0,0,10,10) "},
        {std::string(kBox) + "f", "R(0,0,10,10) "},  // the fourth side is added at the fill
        {"0 0 m 10 0.4 l 10 10 l 0.4 10 l h f", "R(0,0,10,10) "},
        {"0 0 m 10 0.6 l 10 10 l 0.6 10 l h f", ""},
        {"0 0 m 1 0 l 1 10 l 0 10 l h f", "S(0.5,0,0.5,10) "},  // too thin for a box, but a rule
        {"0 0 m 84 0 l 84 0.48 l 0 0.48 l f", "S(0,0.24,84,0.24) "},
        // A painted box at most 2 thick is also a rule along its middle.
        {"0 0 m 1.1 0 l 1.1 10 l 0 10 l h f", "R(0,0,1.1,10) S(0.55,0,0.55,10) "},
        {"10 20 100 0.8 re f", "R(10,20,100,0.8) S(10,20.4,110,20.4) "},
        {"10 20 -100 1 re f", "R(10,20,-100,1) S(-90,20.5,10,20.5) "},
        {"10 20 100 2.5 re f 10 20 100 0.8 re n 10 20 0.5 0.2 re W n", "R(10,20,100,2.5) R(10,20,100,0.8) R(10,20,0.5,0.2) "},
        {"10 20 0.6 50 re S", "R(10,20,0.6,50) S(10.3,20,10.3,70) "},
        {"0 0 m 10 0 l 10 10 l 0 0 l f", ""},  // a closed triangle is no box
        {std::string(kBox) + "h f " + kBox + "h f 50 50 5 5 re n", "R(50,50,5,5) "},
        {"-1 0 0 1 0 0 cm " + std::string(kBox) + "h f", "R(0,0,-10,10) "},
        // Under a quarter turn (a page shown with /Rotate, a landscape table)
        // the box's sides swap, and a thin box stays a rule.
        {"0 1 -1 0 100 0 cm 10 20 30 40 re S", "R(80,10,-40,30) "},
        {"0 1 -1 0 100 0 cm 10 20 100 0.5 re f", "R(80,10,-0.5,100) S(79.75,10,79.75,110) "},
        {"0 -1 1 0 0 100 cm " + std::string(kBox) + "h f", "R(0,100,10,-10) "},
        {std::string(kBox) + "B", "S(0,0,10,0) S(10,0,10,10) S(10,10,0,10) "},
        {"0 0 m 5 5 10 10 15 15 c 20 0 l S", "S(0,0,20,0) "},  // a curve never moves the point
        {"0 0 m 5 5 2 2 re 10 0 l S", "R(5,5,2,2) S(0,0,10,0) "},
        {"10 0 l 0 0 m S 10 0 l S", ""},  // "l" without a current point; "S" clears it
        // Too few operands: ignored; a non-number counts as 0; the first operands are used.
        {"0 0 m 10 0 l 1 m 5 l (x) 7 l /N 8 9 l S", "S(0,0,10,0) S(10,0,0,7) S(0,7,0,8) "},
        {"0 0 m 10 0 l 10 10 l 0 10 l h 20 20 m 30 20 l W n 0 0 m 1 1 l S", "S(0,0,1,1) "},
        // Each subpath of a filled path is a box of its own; a clip reads the last one.
        {"0 0 m 10 0 l 10 10 l 0 10 l h 20 0 m 30 0 l 30 5 l 20 5 l h 40 0 m 45 0 l 45 5 l 40 5 l f",
         "R(0,0,10,10) R(20,0,10,5) R(40,0,5,5) "},
        {"0 0 m 1 0 l 1 1 l h 50 50 m 60 50 l 60 60 l 50 60 l h W n", "R(50,50,10,10) "},
    };
    for (const Case& c : cases) EXPECT_EQ(render(collect(c.content)), c.expected) << c.content;
}

std::string clip_box(float x, float y, float w, float h) {
    auto n = [](float v) { return std::to_string(v); };
    return n(x) + " " + n(y) + " m " + n(x + w) + " " + n(y) + " l " + n(x + w) + " " + n(y + h) + " l " + n(x) + " " +
           n(y + h) + " l h W n ";
}

TEST(PathCollector, ChoiceBetweenClipAndFillBoxes) {
    std::string five_clips;
    for (int i = 4; i >= 0; --i) five_clips += clip_box(static_cast<float>(10 * i), 0, 5, 5);
    std::string fill = std::string(kBox) + "f ";
    struct Case {
        std::string content;
        std::string expected;
    } cases[] = {
        {five_clips, "R(0,0,5,5) R(10,0,5,5) R(20,0,5,5) R(30,0,5,5) R(40,0,5,5) "},
        {five_clips + fill, "R(0,0,5,5) R(10,0,5,5) R(20,0,5,5) R(30,0,5,5) R(40,0,5,5) "},
        {clip_box(20, 0, 5, 5) + clip_box(0, 0, 5, 5) + fill, "R(0,0,10,10) "},
        {clip_box(20, 0, 5, 5) + clip_box(0, 0, 5, 5), "R(0,0,5,5) R(20,0,5,5) "},
        // Within 0.5 in every value: one box, the one that sorts first.
        {clip_box(10.3f, 10.3f, 5.3f, 5.3f) + clip_box(10.1f, 9.9f, 5, 5), "R(10.1,9.9,5,5) "},
        // Three sides and the subpath start close a clipping box too.
        {"0 0 m 10 0 l 10 10 l 0 10 l W n", "R(0,0,10,10) "},
    };
    for (const Case& c : cases) EXPECT_EQ(render(collect(c.content)), c.expected) << c.content;
}

TEST(PathCollector, NonFiniteAndNegativeZeroCoordinates) {
    Matrix identity;
    {  // A NaN corner makes no box and no closing side; stroking keeps it.
        PathCollector paths(1);
        paths.move_to(kNaN, 0);
        paths.line_to(10, 0);
        paths.line_to(10, 10);
        paths.line_to(0, 10);
        paths.close_subpath();
        paths.fill(identity);
        paths.move_to(0, 0);
        paths.line_to(kNaN, kNaN);
        paths.close_and_stroke(identity);
        PathRecords records = std::move(paths).finish();
        EXPECT_TRUE(records.rects.empty());
        ASSERT_EQ(records.segments.size(), 1u);  // a NaN point never differs from the start
        EXPECT_TRUE(std::isnan(records.segments[0].x2));
    }
    {  // Infinite sides make no box; a rectangle keeps what it was given.
        PathCollector paths(1);
        paths.move_to(0, 0);
        paths.line_to(kInf, 0);
        paths.line_to(kInf, 10);
        paths.line_to(0, 10);
        paths.fill(identity);
        paths.rectangle(-0.0f, kInf, kNaN, 1e30f, identity);
        PathRecords records = std::move(paths).finish();
        ASSERT_EQ(records.rects.size(), 1u);
        EXPECT_TRUE(std::signbit(records.rects[0].x));
        EXPECT_EQ(records.rects[0].y, kInf);
        EXPECT_TRUE(std::isnan(records.rects[0].width));
        EXPECT_EQ(records.rects[0].page, 1u);
    }
    {  // Clip boxes with NaN and huge values sort (NaN keys read as 0) and merge without fault.
        PathCollector paths(2);
        Matrix shift_nan{1, 0, 0, 1, kNaN, 0};
        Matrix huge{1e30f, 0, 0, 1e30f, 0, 0};
        for (const Matrix* ctm : {&huge, &shift_nan, &identity, &shift_nan, &huge}) {
            paths.move_to(0, 0);
            paths.line_to(5, 0);
            paths.line_to(5, 5);
            paths.line_to(0, 5);
            paths.close_subpath();
            paths.clip(*ctm);
            paths.end_path();
        }
        PathRecords records = std::move(paths).finish();
        // The NaN boxes share the plain box's key and keep drawing order; they
        // never equal anything, so both stay; the two huge ones merge.
        ASSERT_EQ(records.rects.size(), 4u);
        EXPECT_TRUE(std::isnan(records.rects[0].x));
        EXPECT_EQ(records.rects[1].width, 5.0f);
        EXPECT_TRUE(std::isnan(records.rects[2].x));
        EXPECT_EQ(records.rects[3].width, 5e30f);
    }
}

TEST(PathCollector, LongPathsClippedRepeatedlyStayCheap) {
    PathCollector paths(1);
    Matrix identity;
    paths.move_to(0, 0);
    for (int i = 0; i < 200'000; ++i) paths.line_to(static_cast<float>(i), 1);
    for (int i = 0; i < 200'000; ++i) paths.clip(identity);  // would copy the path each time
    PathRecords records = std::move(paths).finish();
    EXPECT_TRUE(records.rects.empty());
}

}  // namespace
}  // namespace folioscope

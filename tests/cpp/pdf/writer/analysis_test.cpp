/*
 * Checks the figures and marks worked out from a whole list of lines: sizes, gaps, margins,
 * heading joins and the pages that hold blocks. Each test builds its own lines and shares no state
 * with the others. Where a function needs the result of another one, such as the body size, the
 * heading tiers or the paragraph gap, the test passes a plain number instead. A change in one
 * measurement therefore shows up in its own test and does not spread to the rest.
 */
#include "writer/analysis.hpp"

#include <gtest/gtest.h>

#include "line_builders.hpp"
#include "writer/line_text.hpp"

namespace folioscope {
namespace {

using test::make_line;
using test::text_line;

// Builds count lines of each size on page 1, 14 apart going down. The y runs on from one group to
// the next, so the lines stay in reading order and none overlap.
std::vector<TextLine> sized_lines(std::initializer_list<std::pair<float, int>> sizes) {
    std::vector<TextLine> lines;
    float y = 700.0f;
    for (const auto& [size, count] : sizes) {
        for (int i = 0; i < count; ++i) lines.push_back(text_line("text", y -= 14.0f, 1, size));
    }
    return lines;
}

// Five lines of size 8 give 12, not 8, so a size that small does not set the body size. At five
// lines each, 10 wins over 11.
TEST(BodySizeTest, MostCommonSizeWithTiesToTheSmaller) {
    EXPECT_EQ(compute_line_body_size(sized_lines({{8.0f, 5}}), std::nullopt).body_size, 12.0f);
    EXPECT_EQ(compute_line_body_size(sized_lines({{11.0f, 5}, {10.0f, 5}}), std::nullopt).body_size, 10.0f);
    // Sizes are counted in tenths, cut off rather than rounded: 10.04 and 10.06 both land on key
    // 100, giving it three lines against two for 11. Rounding would send 10.06 to key 101 and
    // leave a tie.
    WrittenBodySize close = compute_line_body_size(sized_lines({{10.04f, 2}, {10.06f, 1}, {11.0f, 2}}), std::nullopt);
    EXPECT_EQ(close.body_size, 10.0f);
    EXPECT_EQ(close.line_size_counts.weights.at(100), 3u);
    // A body size given by the caller is returned as it is, yet the lines are still counted, so
    // the total stays 3.
    WrittenBodySize given = compute_line_body_size(sized_lines({{10.0f, 3}}), 11.5f);
    EXPECT_EQ(given.body_size, 11.5f);
    EXPECT_EQ(given.line_size_counts.total, 3u);
}

TEST(HeadingTierTest, DistinctSizesLargestFirst) {
    TierSet set = collect_heading_tiers(sized_lines({{24.0f, 1}, {23.7f, 1}, {18.0f, 1}, {18.2f, 1}, {14.0f, 1},
                                                     {11.9f, 1}, {10.0f, 5}}),
                                        10.0f);
    EXPECT_EQ(set.tiers, (std::vector<float>{24.0f, 18.2f, 14.0f}));
    EXPECT_EQ(set.tiers_used, 3u);
    // All five sizes are kept as tiers, but the number used stops at four.
    TierSet many = collect_heading_tiers(sized_lines({{40, 1}, {30, 1}, {24, 1}, {20, 1}, {16, 1}}), 10.0f);
    EXPECT_EQ(many.tiers.size(), 5u);
    EXPECT_EQ(many.tiers_used, 4u);
}

// With one tier at 18, two sizes make 36: a drop of 20 joins and a drop of 40 does not. The case
// with too many words also drops by 20, so its total of 21 words is what keeps the lines apart.
TEST(HeadingMergeTest, WrappedHeadingsJoinOnlyWhenCloseShortAndSameLevel) {
    TierSet tiers{{18.0f}, 1};
    struct Case {
        const char* name;
        std::vector<TextLine> lines;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"close_short_lines_join",
         {text_line("Growth of the", 700.0f, 1, 18.0f), text_line("regional network", 680.0f, 1, 18.0f)},
         {"Growth of the regional network"}},
        // The merged line keeps the first line's height: the third line
        // must lie within two sizes of it.
        {"three_lines_join",
         {text_line("One two", 700.0f, 1, 18.0f), text_line("three four", 684.0f, 1, 18.0f),
          text_line("five", 668.0f, 1, 18.0f)},
         {"One two three four five"}},
        {"third_line_measured_from_the_first",
         {text_line("One two", 700.0f, 1, 18.0f), text_line("three four", 680.0f, 1, 18.0f),
          text_line("five", 660.0f, 1, 18.0f)},
         {"One two three four", "five"}},
        {"far_apart_stay",
         {text_line("Growth of the", 700.0f, 1, 18.0f), text_line("regional network", 660.0f, 1, 18.0f)},
         {"Growth of the", "regional network"}},
        {"other_page_stays",
         {text_line("Growth of the", 700.0f, 1, 18.0f), text_line("regional network", 680.0f, 2, 18.0f)},
         {"Growth of the", "regional network"}},
        {"too_many_words_stay",
         {text_line("a b c d e f g h i j k l", 700.0f, 1, 18.0f), text_line("m n o p q r s t u", 680.0f, 1, 18.0f)},
         {"a b c d e f g h i j k l", "m n o p q r s t u"}},
        {"body_line_stays",
         {text_line("Growth of the", 700.0f, 1, 18.0f), text_line("regional network", 686.0f, 1, 10.0f)},
         {"Growth of the", "regional network"}},
    };
    for (const Case& c : cases) {
        // The null argument means no structure roles, so the heading level of a line comes from
        // its size against the tiers and the body size.
        auto merged = merge_heading_lines(c.lines, tiers, nullptr, 10.0f);
        std::vector<std::string> texts;
        for (const TextLine& line : merged) texts.push_back(line_text(line, false, false));
        EXPECT_EQ(texts, c.texts) << c.name;
    }
}

// The median counts from five gaps up: 14, 14, 14, 15, 40 has median 14, and 1.3 times that is
// 18.2. Four gaps fall back to 1.8 body sizes, 18. Five gaps of 10 would give 13, which is lifted
// to the floor of 1.5 body sizes, 15.
TEST(ParagraphGapTest, MedianGapOrDefault) {
    auto lines_with_gaps = [](std::vector<float> gaps) {
        std::vector<TextLine> lines = {text_line("a", 700.0f)};
        float y = 700.0f;
        for (float gap : gaps) lines.push_back(text_line("a", y -= gap));
        return lines;
    };
    EXPECT_FLOAT_EQ(paragraph_gap_threshold(lines_with_gaps({14, 14, 14, 15, 40}), 10.0f), 18.2f);
    EXPECT_FLOAT_EQ(paragraph_gap_threshold(lines_with_gaps({14, 14, 14, 15}), 10.0f), 18.0f);
    EXPECT_FLOAT_EQ(paragraph_gap_threshold(lines_with_gaps({10, 10, 10, 10, 10}), 10.0f), 15.0f);
    // Gaps of ten body sizes or more, and rises, are not collected.
    EXPECT_FLOAT_EQ(paragraph_gap_threshold(lines_with_gaps({14, 14, 14, 15, 100, -20}), 10.0f), 18.0f);
}

// Each text stands 30 away from its neighbours, well over the gap of 18, so where a line stays
// unmarked its own text is the reason: a dangling last word, a trailing comma, a list or caption
// opening, or too many words.
TEST(ShortLineTest, IsolatedShortLinesAreMarked) {
    struct Case {
        const char* text;
        bool marked;
    };
    const Case cases[] = {
        {"Results and Discussion", true}, {"Results of the", false}, {"Q&A", false},
        {"First, second,", false},        {"1. Scope", false},       {"Figure 2 map", false},
        {"one two three four five six seven", false},
    };
    for (const Case& c : cases) {
        // Forty body lines so that one mark stays under a quarter of the page.
        std::vector<TextLine> lines;
        float y = 750.0f;
        for (int i = 0; i < 20; ++i) lines.push_back(text_line("body text of the page goes on", y -= 12.0f));
        lines.push_back(text_line(c.text, y -= 30.0f));
        for (int i = 0; i < 20; ++i) lines.push_back(text_line("body text of the page goes on", y -= (i ? 12.0f : 30.0f)));
        // Marks are indexes into the list of lines. Twenty body lines come first, so the tested
        // line has index 20.
        auto marks = mark_short_lines(lines, 10.0f, 18.0f);
        EXPECT_EQ(marks.contains(20), c.marked) << c.text;
        EXPECT_EQ(marks.size(), c.marked ? 1u : 0u) << c.text;
    }
    // Three isolated lines among ten: more than a quarter, all marks go.
    std::vector<TextLine> crowded;
    float y = 700.0f;
    // The bound on i keeps index 9 from becoming a fourth title; the titles are at 0, 3 and 6.
    for (int i = 0; i < 10; ++i) crowded.push_back(text_line(i % 3 == 0 && i < 9 ? "Short Title" : "x", y -= 40.0f));
    EXPECT_TRUE(mark_short_lines(crowded, 10.0f, 18.0f).empty());
}

// A level is ignored once at least twenty lines are tagged and it holds a fifth of them: 4 of 20
// passes, 3 of 20 does not. With 19 tagged lines the untagged one makes twenty in all, yet nothing
// is ignored, so it does not count.
TEST(IgnoredLevelTest, WidelyUsedTagLevelsAreIgnored) {
    auto tagged_document = [](int tagged, int h2) {
        StructRoleMap roles;
        std::vector<TextLine> lines;
        for (int i = 0; i < tagged; ++i) {
            roles[1][i] = i < h2 ? StructRole::H2 : StructRole::P;
            lines.push_back(make_line({{.text = "t", .mcid = i}}, 700.0f - static_cast<float>(i)));
        }
        lines.push_back(text_line("untagged", 10.0f));
        return std::pair{roles, lines};
    };
    auto [roles20, lines20] = tagged_document(20, 4);
    EXPECT_EQ(collect_ignored_struct_levels(lines20, &roles20), std::set<int>{2});
    auto [roles19, lines19] = tagged_document(19, 4);
    EXPECT_TRUE(collect_ignored_struct_levels(lines19, &roles19).empty());
    auto [roles20few, lines20few] = tagged_document(20, 3);
    EXPECT_TRUE(collect_ignored_struct_levels(lines20few, &roles20few).empty());
    EXPECT_TRUE(collect_ignored_struct_levels(lines20, nullptr).empty());
}

TEST(PageMarginTest, ModeOfStartsAndNinetiethEnd) {
    // The last item starts 5 before the end and is 5 wide, so the line's right edge is exactly the
    // end asked for.
    auto three_item_line = [](float start, float end, float y, std::uint32_t page) {
        return make_line({{.text = "a", .x = start, .width = 5},
                          {.text = "b", .x = start + 10, .width = 5},
                          {.text = "c", .x = end - 5, .width = 5}},
                         y, page);
    };
    std::vector<TextLine> lines = {three_item_line(72.0f, 300.0f, 700, 1), three_item_line(72.4f, 540.0f, 690, 1),
                                   three_item_line(180.0f, 545.0f, 680, 1), three_item_line(72.0f, 300.0f, 700, 2),
                                   three_item_line(72.0f, 300.0f, 690, 2), text_line("one item", 680, 2)};
    // On page 1 the starts 72 and 72.4 fall together at 70, two lines of three. The ninetieth
    // percentile of the ends 300, 540 and 545 is 545, so the width is 545 - 70 = 475 and the
    // center (70 + 545) / 2 = 307.5.
    auto margins = compute_page_margins(lines);
    ASSERT_TRUE(margins.contains(1));
    const PageMargins& m = margins.at(1);
    EXPECT_FLOAT_EQ(m.left, 70.0f);
    EXPECT_FLOAT_EQ(m.left_share, 2.0f / 3.0f);
    EXPECT_FALSE(m.multi_left);
    EXPECT_FLOAT_EQ(m.right, 545.0f);
    EXPECT_FLOAT_EQ(m.width, 475.0f);
    EXPECT_FLOAT_EQ(m.center, 307.5f);
    EXPECT_FALSE(margins.contains(2));  // only two lines of three items

    std::vector<TextLine> two_columns;
    // Starts alternate between 72 and 320, three lines each, so no single left edge dominates the
    // page.
    for (int i = 0; i < 6; ++i) two_columns.push_back(three_item_line(i % 2 ? 320.0f : 72.0f, 560.0f, 700.0f - static_cast<float>(i), 3));
    EXPECT_TRUE(compute_page_margins(two_columns).at(3).multi_left);
}

// Page 5 has both a table and an image and must be listed once.
TEST(BlockPagesTest, PagesOfTablesAndImagesAscending) {
    TablesByPage tables{{5, {{1.0f, "t"}}}, {2, {{1.0f, "t"}}}};
    ImagesByPage images{{5, {{1.0f, "i"}}}, {3, {{1.0f, "i"}}}};
    EXPECT_EQ(block_pages(tables, images), (std::vector<std::uint32_t>{2, 3, 5}));
}

}  // namespace
}  // namespace folioscope

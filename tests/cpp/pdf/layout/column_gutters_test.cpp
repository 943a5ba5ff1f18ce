/*
 * Builds synthetic pages of word items and checks where detect_column_gutters puts a column
 * boundary and when it refuses a page by returning no spans. The page tests lay out rows of items
 * and move one quantity across its limit: the item count, the edges per side, the items crossing
 * the gutter or a rival gutter. The later tests call the counting helpers and rects_over_span
 * directly with small inputs on both sides of a limit. The tests share no state.
 */
#include "layout/column_gutters.hpp"

#include <gtest/gtest.h>

#include "pdf_support/page_builders.hpp"

namespace folioscope {
namespace {

using testing_pages::word;

// Two blocks of word items with left edges at `left_x` and `right_x`.
std::vector<TextItem> two_blocks(int per_block, float left_x, float right_x, float width) {
    // Left and right items are pushed in turn, so even indexes hold left items.
    // CrossingLimitGrowsWithThePage relies on this when it widens items 0, 2 and 4.
    std::vector<TextItem> items;
    for (int line = 0; line < per_block; ++line) {
        const float y = 700.0f - 12.0f * static_cast<float>(line);
        items.push_back(word("left words", left_x, y, width));
        items.push_back(word("right words", right_x, y, width));
    }
    return items;
}

TEST(LayoutGutters, CleanTwoColumnPage) {
    // The boundary lies halfway between the two groups of left edges: (72 + 320) / 2 = 196. Items
    // of width 100 end at 172, clear of it, while the width of 200 used below ends at 272, past
    // it.
    const auto spans = detect_column_gutters(two_blocks(30, 72, 320, 100));
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_FLOAT_EQ(spans[0].left, 72.0f);
    EXPECT_FLOAT_EQ(spans[0].right, 196.0f);
    EXPECT_FLOAT_EQ(spans[1].left, 196.0f);
    EXPECT_FLOAT_EQ(spans[1].right, 320.0f);  // the largest left edge, not right end
    EXPECT_TRUE(detect_column_gutters(two_blocks(30, 72, 320, 200)).empty());  // every left item crosses
    EXPECT_TRUE(detect_column_gutters(two_blocks(19, 72, 320, 100)).empty());  // 38 items
    EXPECT_EQ(detect_column_gutters(two_blocks(20, 72, 320, 100)).size(), 2u);
    EXPECT_TRUE(detect_column_gutters(two_blocks(30, 72, 101.9f, 20)).empty());  // gap 29.9
}

TEST(LayoutGutters, CandidateNeedsTwentyEdgesOnEachSide) {
    // 19 left edges at 72, 41 at 320: the gap has only 19 edges before it.
    auto items = two_blocks(19, 72, 320, 100);
    // The page now has 60 items and none crosses the middle, so the count on the left side alone
    // refuses it.
    for (int i = 0; i < 22; ++i) items.push_back(word("r", 320, 400.0f - 12.0f * static_cast<float>(i), 100));
    EXPECT_TRUE(detect_column_gutters(items).empty());
}

TEST(LayoutGutters, CrossingLimitGrowsWithThePage) {
    for (const int per_block : {20, 30}) {
        auto items = two_blocks(per_block, 72, 320, 100);
        // Item 2 * i is the left one of row i, and its new end at 272 passes the boundary at 196.
        // Both limits equal one twentieth of the item count: three crossings exceed 2 but just
        // meet 3.
        for (int i = 0; i < 3; ++i) items[static_cast<std::size_t>(2 * i)].width = 200;  // 3 left items cross
        const bool passes = per_block == 30;  // limit 2 for 40 items, 3 for 60
        EXPECT_EQ(detect_column_gutters(items).size(), passes ? 2u : 0u) << per_block;
    }
}

TEST(LayoutGutters, SecondPlaceForAGutterRefusesThePage) {
    // Left edges at 100, 240 and 380 (balanced candidates at 170 and 310,
    // 140 apart) versus 100, 240 and 245 (one candidate).
    for (const bool far : {true, false}) {
        std::vector<TextItem> items;
        for (int line = 0; line < 20; ++line) {
            const float y = 700.0f - 12.0f * static_cast<float>(line);
            items.push_back(word("a", 100, y, 20));
            items.push_back(word("b", 240, y, 20));
            // At 245 the third group starts 5 after the second, too little for another gap, so 170
            // stays the one candidate.
            items.push_back(word("c", far ? 380.0f : 245.0f, y, 20));
        }
        EXPECT_EQ(detect_column_gutters(items).size(), far ? 0u : 2u) << far;
    }
}

TEST(LayoutGutters, AmountsBesideLabelsStayOneTable) {
    std::vector<TextItem> items;
    const char* amounts[] = {"1,200.50", "(35)", "12 %", "\u20AC3"};
    for (int line = 0; line < 25; ++line) {
        const float y = 700.0f - 12.0f * static_cast<float>(line);
        items.push_back(word("Label of the row", 72, y, 150));
        items.push_back(word(amounts[line % 4], 400, y, 40));
    }
    EXPECT_TRUE(detect_column_gutters(items).empty());
    for (auto& item : items) {
        // Rows are 12 apart, so a shifted amount stands 7 above its own label and 5 below the
        // previous one. Neither distance pairs them, and the same numbers now pass as a column.
        if (item.x == 400.0f) item.y += 7.0f;  // no label on the same line
    }
    EXPECT_EQ(detect_column_gutters(items).size(), 2u);
}

TEST(LayoutGutters, NumericItems) {
    struct Case {
        const char* text;
        bool numeric;
    };
    std::vector<TextItem> items;
    // Signs, separators, brackets and inner spaces may accompany digits, but a letter on either
    // side of them refuses the item, and so does blank text.
    for (const Case& c : {Case{"12.5%", true}, Case{"\u20AC3", true}, Case{"12 %", true}, Case{"abc1", false},
                          Case{"1a", false}, Case{"  ", false}, Case{"(1,234)", true}}) {
        const TextItem item = word(c.text, 0, 0);
        const TextItem* one = &item;
        EXPECT_EQ(count_numeric_cells(std::span(&one, 1)), c.numeric ? 1u : 0u) << c.text;
    }
}

TEST(LayoutGutters, SameLinePartners) {
    const std::vector<TextItem> left = {word("a", 0, 100), word("b", 0, 200)};
    const std::vector<TextItem> right = {word("1", 0, 104.9f), word("2", 0, 195), word("3", 0, 300)};
    std::vector<const TextItem*> l = {&left[0], &left[1]};
    std::vector<const TextItem*> r = {&right[0], &right[1], &right[2]};
    // The distance must be less than the tolerance: 104.9 pairs with 100, but 195 is exactly 5
    // from 200 and does not.
    EXPECT_EQ(count_same_line_items(r, l, 5.0f), 1u);
}

TEST(LayoutGutters, RectanglesOfASpan) {
    struct Case {
        float x;
        float width;
        std::uint32_t page;
        bool chosen;
    };
    std::vector<PageRect> rects;
    std::vector<bool> expected;
    // For the span from 100 to 300, a rectangle may stick out a little (90 to 300) but not be half
    // as wide again (150 to 450), and touching the edge at 300 is no overlap. A negative width
    // extends to the left, so 330 with -50 covers 280 to 330 like the first case.
    for (const Case& c : {Case{280, 50, 1, true}, Case{150, 300, 1, false}, Case{90, 210, 1, true},
                          Case{300, 40, 1, false}, Case{280, 50, 2, false}, Case{330, -50, 1, true},
                          Case{450, -300, 1, false}}) {
        rects.push_back(PageRect{c.x, 0, c.width, 10, c.page});
        expected.push_back(c.chosen);
    }
    const auto chosen = rects_over_span(rects, 1, 100, 300);
    std::vector<PageRect> wanted;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (expected[i]) wanted.push_back(rects[i]);
    }
    ASSERT_EQ(chosen.size(), wanted.size());
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        EXPECT_EQ(chosen[i].x, wanted[i].x);
        // The rectangle comes back as it was given, with a negative width left negative.
        EXPECT_EQ(chosen[i].width, wanted[i].width);
    }
}

}  // namespace
}  // namespace folioscope

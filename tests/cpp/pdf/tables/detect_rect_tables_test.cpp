#include "tables/detect_rect_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pdf_support/rect_test_builders.hpp"

namespace folioscope {
namespace {

using testing::cell_boxes;
using testing::cell_texts;
using testing::rect_at;
using testing::text_at;

std::vector<TextItem> join(std::vector<TextItem> a, const std::vector<TextItem>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<PageRect> join(std::vector<PageRect> a, const std::vector<PageRect>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DetectRectTables, BoxesInsideLargerOnesAreDroppedAsByTestingEveryPair) {
    // The plain way: each box against every other box.
    auto inside_larger = [](const RectBox& i, const RectBox& j) {
        return j.x <= i.x + 2.0f && j.y <= i.y + 2.0f && j.x + j.width >= i.x + i.width - 2.0f &&
               j.y + j.height >= i.y + i.height - 2.0f && j.height < 4.0f * i.height &&
               j.width * j.height > 1.2f * i.width * i.height;
    };
    auto plain = [&](const std::vector<RectBox>& boxes) {
        std::vector<RectBox> kept;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            bool inside = false;
            for (std::size_t j = 0; j < boxes.size(); ++j) inside = inside || (j != i && inside_larger(boxes[i], boxes[j]));
            if (!inside) kept.push_back(boxes[i]);
        }
        return kept;
    };
    auto same = [](const std::vector<RectBox>& a, const std::vector<RectBox>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const RectBox& p, const RectBox& q) {
                   return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
               });
    };
    // Cells in row stripes, the stripes in a frame, equal boxes, a box just
    // over and one just under 1.2 times a cell's area, and random boxes.
    std::vector<RectBox> page;
    for (int row = 0; row < 4; ++row) {
        page.push_back({0, static_cast<float>(row) * 20.0f, 300, 20});
        for (int col = 0; col < 5; ++col) page.push_back({static_cast<float>(col) * 60.0f, static_cast<float>(row) * 20.0f, 60, 20});
    }
    page.push_back({-1, -1, 302, 82});
    page.push_back({0, 0, 60, 20});
    page.push_back({400, 0, 10, 10});
    page.push_back({400, 0, 10, 12.1f});
    page.push_back({400, 0, 10, 11.9f});
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(0.0f, 200.0f);
    std::uniform_real_distribution<float> size(5.0f, 80.0f);
    for (int k = 0; k < 300; ++k) page.push_back({pos(rng), pos(rng), size(rng), size(rng)});
    const auto kept = drop_boxes_inside_larger(page);
    EXPECT_TRUE(same(kept, plain(page)));
    EXPECT_LT(kept.size(), page.size());
}

TEST(DetectRectTables, BoxedGridBecomesATableAndHidesAreas) {
    auto rects = cell_boxes(100, 500, 3, 3, 60, 20);
    auto items = cell_texts(100, 500, 3, 3, 60, 20);
    auto result = detect_rect_tables(items, rects, 1);
    ASSERT_EQ(result.tables.size(), 1u);
    EXPECT_EQ(result.tables[0].cells[2][2], "r2c2");
    EXPECT_TRUE(result.areas.empty());
    // Rectangles of another page are not looked at.
    EXPECT_TRUE(detect_rect_tables(items, cell_boxes(100, 500, 3, 3, 60, 20), 2).tables.empty());
}

TEST(DetectRectTables, NegativeSizesAreNormalised) {
    auto rects = cell_boxes(100, 500, 3, 3, 60, 20);
    for (auto& r : rects) {
        r.x += r.width;
        r.width = -r.width;
        r.y += r.height;
        r.height = -r.height;
    }
    EXPECT_EQ(detect_rect_tables(cell_texts(100, 500, 3, 3, 60, 20), rects, 1).tables.size(), 1u);
}

TEST(DetectRectTables, FewOrTinyBoxesGiveNoTable) {
    // Five boxes: no search at all.
    auto five = cell_boxes(100, 500, 5, 1, 60, 20);
    auto items = cell_texts(100, 500, 5, 1, 60, 20);
    EXPECT_TRUE(detect_rect_tables(items, five, 1).tables.empty());
    // The small-page rule sees four boxes of 5.0 but not three when the
    // fourth is 4.9 high.
    auto four = cell_boxes(100, 500, 4, 1, 60, 20);
    four[3].height = 5.0f;
    EXPECT_EQ(detect_rect_tables({}, four, 1).areas.size(), 1u);
    four[3].height = 4.9f;
    EXPECT_TRUE(detect_rect_tables({}, four, 1).areas.empty());
}

TEST(DetectRectTables, CellsInsideRowStripesGiveWayToTheStripes) {
    // Six stripes 400 wide, each holding three cell boxes just inside it:
    // the cells are dropped, and the stripes read as a stripe table whose
    // columns come from the text (centres 135, 235, 345), not from the cell
    // edges (165.5, ...).
    std::vector<PageRect> rects;
    std::vector<TextItem> items;
    for (int r = 0; r < 6; ++r) {
        float bottom = 500 - 20.0f * static_cast<float>(r + 1);
        rects.push_back(rect_at(100, bottom, 400, 20));
        for (int c = 0; c < 3; ++c) {
            rects.push_back(rect_at(101 + 130.0f * static_cast<float>(c), bottom + 1, 130, 18));
            items.push_back(text_at(std::to_string(r * 3 + c), 105 + 130.0f * static_cast<float>(c), bottom + 5));
        }
    }
    auto result = detect_rect_tables(items, rects, 1);
    ASSERT_EQ(result.tables.size(), 1u);
    EXPECT_EQ(result.tables[0].columns, (std::vector<float>{135, 235, 345}));
    // A border around many rows (at least 4 times a cell's height) keeps the
    // cells inside it: the cell grid still reads.
    auto cells = cell_boxes(100, 500, 3, 5, 60, 20);
    cells.push_back(rect_at(100, 400, 180, 100));
    auto bordered = detect_rect_tables(cell_texts(100, 500, 3, 5, 60, 20), cells, 1);
    ASSERT_EQ(bordered.tables.size(), 1u);
    EXPECT_EQ(bordered.tables[0].cells.size(), 5u);
}

TEST(DetectRectTables, TwoBoxedTablesInGroupOrder) {
    auto upper = cell_boxes(100, 700, 3, 3, 60, 20);
    auto lower = cell_boxes(100, 620, 3, 3, 60, 20);  // 20 units below the upper one
    auto items = join(cell_texts(100, 700, 3, 3, 60, 20), cell_texts(100, 620, 3, 3, 60, 20));
    auto result = detect_rect_tables(items, join(upper, lower), 1);
    ASSERT_EQ(result.tables.size(), 2u);
    EXPECT_EQ(result.tables[0].rows.front(), 690.0f);
    EXPECT_EQ(result.tables[1].rows.front(), 610.0f);
}

TEST(DetectRectTables, TallFrameAtThePageCornerIsNotGrouped) {
    // The frame touches the grid; grouped with it, its edges would add
    // columns. Left out, the grid reads as before.
    auto rects = cell_boxes(10, 500, 3, 3, 60, 20);
    rects.push_back(rect_at(0, 0, 8, 800));
    auto result = detect_rect_tables(cell_texts(10, 500, 3, 3, 60, 20), rects, 1);
    ASSERT_EQ(result.tables.size(), 1u);
    EXPECT_EQ(result.tables[0].columns, (std::vector<float>{40, 100, 160}));
}

TEST(DetectRectTables, ColumnBoxesReadWithTheTextLinesInside) {
    // Six touching tall column boxes, four lines of text inside: the boxes
    // have only two y edges and are narrow, so rows come from the text.
    std::vector<PageRect> rects;
    std::vector<TextItem> items;
    for (int c = 0; c < 6; ++c) rects.push_back(rect_at(100 + 50.0f * static_cast<float>(c), 400, 50, 100));
    for (int line = 0; line < 4; ++line) {
        for (int c = 0; c < 6; ++c) {
            items.push_back(text_at(std::to_string(line * 6 + c), 105 + 50.0f * static_cast<float>(c), 480 - 20.0f * static_cast<float>(line), 20));
        }
    }
    auto result = detect_rect_tables(items, rects, 1);
    ASSERT_EQ(result.tables.size(), 1u);
    // Each line gives a band of one item height; the gaps between the lines
    // are bands of their own, left empty.
    ASSERT_EQ(result.tables[0].cells.size(), 7u);
    EXPECT_EQ(result.tables[0].cells[6][5], "23");
    EXPECT_EQ(result.tables[0].cells[1][0], "");
}

TEST(DetectRectTables, TextInOneColumnOfABandIsNoTable) {
    // A content stream that clips every piece of text to the same page box:
    // one group of identical boxes with two y edges, so rows come from the
    // text lines. Right-aligned prose lines start at three ragged x
    // positions, which give three column bands, but every line's middle lies
    // in the last one.
    std::vector<PageRect> rects(10, rect_at(0, 0, 612, 792));
    auto lines = [](bool split) {
        std::vector<TextItem> items;
        for (int line = 0; line < 9; ++line) {
            const float y = 600 - 12.0f * static_cast<float>(line);
            const float start = 90 + 40.0f * static_cast<float>(line % 3);
            if (split) {
                items.push_back(text_at("key" + std::to_string(line), start, y, 60));
                items.push_back(text_at("value" + std::to_string(line), 400, y, 120));
            } else {
                items.push_back(text_at("line " + std::to_string(line), start, y, 520 - start));
            }
        }
        return items;
    };
    EXPECT_TRUE(detect_rect_tables(lines(false), rects, 1).tables.empty());
    // The same band with text in two columns still reads as a table.
    auto split = detect_rect_tables(lines(true), rects, 1);
    ASSERT_EQ(split.tables.size(), 1u);
    EXPECT_EQ(split.tables[0].cells.size(), 9u);
}

TEST(DetectRectTables, PooledPassReplacesNarrowTables) {
    // Three groups of one column row-stripe each... groups with 3 columns:
    // three boxed 3x6 grids side by side, 20 apart, 54 boxes in all. Each
    // gives a 3-column table; pooled they read as one 9-column table.
    std::vector<PageRect> rects;
    std::vector<TextItem> items;
    for (int g = 0; g < 3; ++g) {
        float left = 50 + 200.0f * static_cast<float>(g);
        rects = join(rects, cell_boxes(left, 500, 3, 6, 60, 20));
        items = join(items, cell_texts(left, 500, 3, 6, 60, 20));
    }
    auto result = detect_rect_tables(items, rects, 1);
    ASSERT_EQ(result.tables.size(), 1u);
    EXPECT_EQ(result.tables[0].cells[0].size(), 9u);
    // With a 4-column group among them the groups' tables stand.
    rects = join(cell_boxes(50, 500, 4, 6, 40, 20), cell_boxes(250, 500, 3, 6, 60, 20));
    rects = join(rects, cell_boxes(450, 500, 3, 6, 60, 20));
    items = join(cell_texts(50, 500, 4, 6, 40, 20), cell_texts(250, 500, 3, 6, 60, 20));
    items = join(items, cell_texts(450, 500, 3, 6, 60, 20));
    EXPECT_EQ(detect_rect_tables(items, rects, 1).tables.size(), 3u);
}

TEST(DetectRectTables, LastResortNeedsTenRows) {
    // Rows of three stripes 300 wide and 20 high, 10 apart both ways: no two
    // touch, so there is no group, and the stripe table over all boxes
    // stands only with 10 rows or more. Five rows make 9 row bands (10 y
    // edges), six rows make 11.
    auto page = [](int rows) {
        std::vector<PageRect> rects;
        std::vector<TextItem> items;
        for (int r = 0; r < rows; ++r) {
            float bottom = 700 - 30.0f * static_cast<float>(r);
            for (int c = 0; c < 3; ++c) {
                float left = 100 + 310.0f * static_cast<float>(c);
                rects.push_back(rect_at(left, bottom, 300, 20));
                items.push_back(text_at("name" + std::to_string(r), left + 5, bottom + 5));
                items.push_back(text_at(std::to_string(r * 3 + c), left + 205, bottom + 5));
            }
        }
        return std::pair{items, rects};
    };
    auto [nine_items, nine] = page(5);
    EXPECT_TRUE(detect_rect_tables(nine_items, nine, 1).tables.empty());
    auto [eleven_items, eleven] = page(6);
    auto result = detect_rect_tables(eleven_items, eleven, 1);
    ASSERT_EQ(result.tables.size(), 1u);
    EXPECT_EQ(result.tables[0].rows.size(), 11u);
}

// 30 touching boxes, 6 x 5 cells of w x h, lower-left corner at (x, y).
std::vector<PageRect> field(float x, float y, float w, float h) {
    return cell_boxes(x, y + 5 * h, 6, 5, w, h);
}

TEST(RectAreas, DenseFieldsStandInPairsOrWithTextBlocks) {
    // One field of 200 x 100 alone: an area that does not stand.
    EXPECT_TRUE(detect_rect_tables({}, field(100, 100, 200.0f / 6, 20), 1).areas.empty());
    // Two 150-wide fields 60 apart: two areas, both stand.
    auto apart = join(field(100, 100, 25, 20), field(310, 100, 25, 20));
    auto areas = detect_rect_tables({}, apart, 1).areas;
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].left, 100.0f);
    EXPECT_EQ(areas[0].rects.size(), 30u);
    EXPECT_EQ(areas[1].right, 460.0f);
    // 20 apart they join into one (width 320), which does not stand.
    auto close = join(field(100, 100, 25, 20), field(270, 100, 25, 20));
    EXPECT_TRUE(detect_rect_tables({}, close, 1).areas.empty());
    // 200-wide fields 20 apart would be 420 wide joined: they stay two.
    auto wide = join(field(100, 100, 200.0f / 6, 20), field(320, 100, 200.0f / 6, 20));
    EXPECT_EQ(detect_rect_tables({}, wide, 1).areas.size(), 2u);
}

TEST(RectAreas, LeftoverGroupAroundText) {
    // Eight column boxes 150 high that give no table, with text inside
    // (more than six boxes, so the small-page rule stays out of it).
    std::vector<PageRect> rects;
    for (int c = 0; c < 8; ++c) rects.push_back(rect_at(100 + 50.0f * static_cast<float>(c), 300, 50, 150));
    auto items_in = [](int count) {
        std::vector<TextItem> items;
        for (int i = 0; i < count; ++i) items.push_back(text_at("word", 110, 440 - 25.0f * static_cast<float>(i), 300));
        return items;
    };
    EXPECT_TRUE(detect_rect_tables(items_in(5), rects, 1).areas.empty());
    auto areas = detect_rect_tables(items_in(6), rects, 1).areas;
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].rects.size(), 8u);
    EXPECT_EQ(areas[0].top, 450.0f);
    // 700 high: no area.
    for (auto& r : rects) r.height = 700;
    EXPECT_TRUE(detect_rect_tables(items_in(6), rects, 1).areas.empty());
}

TEST(RectAreas, SmallPageRule) {
    EXPECT_TRUE(detect_rect_tables({}, cell_boxes(100, 500, 3, 1, 60, 50), 1).areas.empty());
    auto areas = detect_rect_tables({}, cell_boxes(100, 500, 4, 1, 60, 50), 1).areas;
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_TRUE(areas[0].rects.empty());
    EXPECT_EQ(areas[0].bottom, 450.0f);
    EXPECT_EQ(areas[0].right, 340.0f);
}

}  // namespace
}  // namespace folioscope

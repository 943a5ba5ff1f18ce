/*
 * Checks how a page is cut into regions and how the tables found in them are filed. The split
 * tests start from a page with four fields of boxes, change one property and see whether two
 * column spans or none come back. The region tests send such a page through build_page_regions and
 * follow the indices that lead from a region's items back to the page. The filing and detector
 * tests work on records that grow from call to call: the tables by page and the set of items
 * already taken, which keeps a second table off the same text.
 */
#include "tables/table_cascade.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "pdf_support/rect_test_builders.hpp"
#include "cascade_builders.hpp"

namespace folioscope {
namespace {

using cascade_test::add_box_field;
using cascade_test::Page;
using testing_pages::ruled_grid;
using testing_pages::word;

// Items spanning x 50 to 550 (text centre 300) and four fields of 30 boxes,
// 60 x 50 each: two left of the centre (right edges 110 and 210), two right
// of it (left edges 350 and 450), all at the same heights.
struct AreaPage {
    std::vector<TextItem> items;
    std::vector<PageRect> rects;
};

// The two middle words start one unit to either side of 280, where the split is expected. Tests
// address boxes by index, so the order of the fields matters: 0 to 59 are the two left fields, 60
// to 119 the two right ones.
AreaPage four_area_page() {
    AreaPage page;
    page.items = {word("left", 50, 700, 40), word("near", 279, 650, 10), word("past", 281, 640, 10),
                  word("right", 500, 600, 50)};
    for (float x : {50.0f, 150.0f, 350.0f, 450.0f}) add_box_field(page.rects, x, 400, 6, 5);
    return page;
}

TEST(RectAreaSplit, FourStraddlingAreasSplitHalfwayBetweenThem) {
    const AreaPage page = four_area_page();
    auto split = split_by_rect_areas(page.items, 1, page.rects);
    ASSERT_TRUE(split);
    EXPECT_FLOAT_EQ((*split)[0].left, 50.0f);
    EXPECT_FLOAT_EQ((*split)[0].right, 280.0f);  // (210 + 350) / 2
    EXPECT_FLOAT_EQ((*split)[1].left, 280.0f);
    // The outer end follows the text, which ends at 550, and not the last field, which ends at 450
    // + 60 = 510.
    EXPECT_FLOAT_EQ((*split)[1].right, 550.0f);
    EXPECT_FALSE(split_by_rect_areas(page.items, 2, page.rects));  // rectangles of another page
}

// Each case breaks one condition of a page that does split. The page is built afresh for each case
// because the changes edit its rectangles in place.
TEST(RectAreaSplit, LayoutsThatKeepOneRegion) {
    struct Case {
        const char* name;
        void (*change)(std::vector<PageRect>&);
    };
    const Case cases[] = {
        {"right_areas_below_the_left_ones",
         [](std::vector<PageRect>& rects) {
             // The fields stand at heights 400 to 450; this puts the right pair at 200 to 250,
             // level with neither left field.
             for (std::size_t i = 60; i < rects.size(); ++i) rects[i].y -= 200.0f;
         }},
        {"only_three_areas", [](std::vector<PageRect>& rects) { rects.resize(90); }},
        {"groups_of_29", [](std::vector<PageRect>& rects) {
             // Erases the last box of each field from the back, at 119, 89, 59 and 29, since an
             // erase nearer the front would shift the indices still to come.
             for (int area = 3; area >= 0; --area) rects.erase(rects.begin() + area * 30 + 29);
         }},
        {"boxes_under_5_are_dropped", [](std::vector<PageRect>& rects) {
             // Once these 30 boxes are dropped three fields remain, too few as in the case above.
             for (std::size_t i = 0; i < 30; ++i) rects[i].height = 4.9f;
         }},
        {"area_401_wide", [](std::vector<PageRect>& rects) {
             for (std::size_t i = 0; i < 30; ++i) {
                 // Six columns of 66.9 make the field 401.4 wide. Taking i % 6 as the column
                 // relies on the boxes being stored row by row.
                 rects[i].width = 66.9f;
                 rects[i].x = 50.0f + 66.9f * static_cast<float>(i % 6) - 300.0f;
             }
         }},
    };
    for (const auto& test : cases) {
        AreaPage page = four_area_page();
        test.change(page.rects);
        EXPECT_FALSE(split_by_rect_areas(page.items, 1, page.rects)) << test.name;
    }
    // A field 399.6 wide still counts.
    AreaPage wide = four_area_page();
    // Six columns of 66.6 run from -300 to 99.6, still clear of the second field at 150. With the
    // case of 401.4 this holds the width limit between the two values.
    for (std::size_t i = 0; i < 30; ++i) {
        wide.rects[i].width = 66.6f;
        wide.rects[i].x = 66.6f * static_cast<float>(i % 6) - 300.0f;
    }
    EXPECT_TRUE(split_by_rect_areas(wide.items, 1, wide.rects));
}

TEST(RectAreaSplit, NegativeSizesCountNormalisedButRegionsGetThemAsStored) {
    AreaPage page = four_area_page();
    // Moves the origin to the opposite corner and flips the signs: a box at 50 with width 10
    // becomes one at 60 with width -10 and covers the same area.
    for (auto& rect : page.rects) {
        rect.x += rect.width;
        rect.width = -rect.width;
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    AreaColumnSpans spans;
    const PageRegions regions = build_page_regions(1, page.items, page.rects, {}, spans);
    ASSERT_EQ(regions.regions.size(), 2u);
    ASSERT_TRUE(spans.contains(1));
    EXPECT_FLOAT_EQ(spans.at(1)[0].right, 280.0f);
    ASSERT_FALSE(regions.regions[0].rects.empty());
    EXPECT_LT(regions.regions[0].rects.front().width, 0.0f);
}

// Items go by their left edge, not their centre: "near" runs from 279 to 289, so its centre 284 is
// past the split, yet it lands in the first region. item_map gives the page index of each item in
// a region, and the two maps together name every item once.
TEST(PageRegionsTest, ItemsNearTheSplitBelongToOneRegionOnly) {
    const AreaPage page = four_area_page();
    AreaColumnSpans spans;
    const PageRegions regions = build_page_regions(1, page.items, page.rects, {}, spans);
    ASSERT_EQ(regions.regions.size(), 2u);
    EXPECT_EQ(regions.regions[0].item_map, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(regions.regions[1].item_map, (std::vector<std::size_t>{2, 3}));
    ASSERT_TRUE(regions.whole_page);
    EXPECT_EQ(regions.whole_page->items.size(), 4u);
    EXPECT_EQ(regions.whole_page->rects.size(), page.rects.size());

    // The shared edge 280 goes to the second span, while 279 goes to the first although it is
    // within 2 of the second. The outer edges have some slack: 48 still belongs to the span that
    // starts at 50, and 47.9 does not.
    const ColumnSpan meeting[] = {{50, 280}, {280, 550}};
    EXPECT_EQ(owning_span(meeting, 279.0f), 0u);
    EXPECT_EQ(owning_span(meeting, 280.0f), 1u);
    EXPECT_EQ(owning_span(meeting, 551.9f), 1u);
    EXPECT_EQ(owning_span(meeting, 48.0f), 0u);
    EXPECT_FALSE(owning_span(meeting, 47.9f));
}

// The rectangle and the segment each have a twin on page 2, so the counts of 1 show that other
// pages are left out. whole_page stays empty here, as the single region already is the page.
TEST(PageRegionsTest, WithoutSpansOneRegionHoldsTheWholePage) {
    const std::vector<TextItem> items = {word("a", 50, 700, 10), word("b", 60, 680, 10)};
    const std::vector<PageRect> rects = {{0, 0, 10, 10, 1}, {0, 0, 10, 10, 2}};
    const std::vector<PageSegment> segments = {{0, 0, 10, 0, 1}, {0, 0, 10, 0, 2}};
    AreaColumnSpans spans;
    const PageRegions regions = build_page_regions(1, items, rects, segments, spans);
    ASSERT_EQ(regions.regions.size(), 1u);
    EXPECT_FALSE(regions.whole_page);
    EXPECT_TRUE(spans.empty());
    EXPECT_EQ(regions.regions[0].item_map, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(regions.regions[0].rects.size(), 1u);
    EXPECT_EQ(regions.regions[0].segments.size(), 1u);
}

TEST(TableFiling, OverlappingTablesAreFiledOnceAndTopIsTheFirstRow) {
    TableItemIndices taken;
    FiledTablesByPage tables;
    DetectedTable no_rows;
    no_rows.cells = {{"a", "b"}};
    EXPECT_TRUE(file_detected_table(no_rows, std::vector<std::size_t>{1, 2}, 3, taken, tables));
    EXPECT_EQ(tables.at(3).front().top, 0.0f);
    DetectedTable second;
    second.rows = {500.0f, 480.0f};
    second.cells = {{"c"}, {"d"}};
    // One taken item refuses the whole table: {2, 7} fails over item 2. The refusal must leave no
    // mark on 7, or the next call with {7} would fail too.
    EXPECT_FALSE(file_detected_table(second, std::vector<std::size_t>{2, 7}, 3, taken, tables));
    EXPECT_FALSE(taken.contains(7));
    EXPECT_TRUE(file_detected_table(second, std::vector<std::size_t>{7}, 3, taken, tables));
    EXPECT_EQ(tables.at(3).back().top, 500.0f);
}

// A table that would write nothing (every row a numbered item, which a pipe
// table sets under itself, or every cell blank) is not filed and takes no
// items, so they stay running text.
TEST(TableFiling, ATableThatWritesNothingTakesNoItems) {
    TableItemIndices taken;
    FiledTablesByPage tables;
    DetectedTable numbered;
    numbered.rows = {700.0f, 680.0f, 660.0f};
    numbered.cells = {{"(3)", "overview sheet", "16,451"}, {"3)", "scanned maps", ""}};
    EXPECT_FALSE(file_detected_table(numbered, std::vector<std::size_t>{4, 5, 6}, 2, taken, tables));
    DetectedTable blank;
    blank.cells = {{" ", ""}};
    EXPECT_FALSE(file_detected_table(blank, std::vector<std::size_t>{8}, 2, taken, tables));
    EXPECT_TRUE(taken.empty());
    EXPECT_FALSE(tables.contains(2));
    // With a heading row on top the same rows can be written. Items 4, 5 and 6 can be used again
    // because the refused call left them free.
    numbered.cells.insert(numbered.cells.begin(), {"No.", "Description", "Fee"});
    EXPECT_TRUE(file_detected_table(numbered, std::vector<std::size_t>{4, 5, 6}, 2, taken, tables));
    EXPECT_EQ(taken.size(), 3u);
}

// A tagged 3 x 3 table (the texts of a 60 x 20 cell grid at (100, 500)) and
// `extra` plain items far below it.
Page tagged_page(int extra) {
    Page page;
    page.items = testing::cell_texts(100, 500, 3, 3, 60, 20);
    StructTable table;
    for (int r = 0; r < 3; ++r) {
        StructRow row;
        for (int c = 0; c < 3; ++c) {
            // Ids start at 1 and run row by row, so row 1, column 2 gets 1 * 3 + 2 + 1 = 6 and
            // belongs to the item at index 5. The item and its structure cell must carry the same
            // id, which is what ties them together.
            const std::int64_t mcid = r * 3 + c + 1;
            page.items[static_cast<std::size_t>(mcid - 1)].mcid = mcid;
            row.push_back(StructCell{{{mcid, 1}}, false});
        }
        table.rows.push_back(std::move(row));
    }
    for (int i = 0; i < extra; ++i) {
        page.items.push_back(word("note" + std::to_string(i), 100, 200.0f - 30.0f * static_cast<float>(i), 40));
    }
    page.struct_tables.push_back(std::move(table));
    return page;
}

// Nine tagged items among 9 + 9 = 18 are exactly half and suffice; among 9 + 10 = 19 they fall
// short, and nothing is consumed.
TEST(RegionDetectors, StructureTableNeedsHalfTheRegion) {
    for (const auto& [extra, filed] : {std::pair{9, true}, std::pair{10, false}}) {
        Page page = tagged_page(extra);
        CascadeRecords records;
        const PageCascadeInput input = page.input();
        const RegionDetection detection = run_region_detectors(cascade_test::region_of(page.items), input, records);
        EXPECT_EQ(records.tables_by_page.contains(1), filed) << extra;
        EXPECT_EQ(detection.consumed.size(), filed ? 9u : 0u) << extra;
    }
}

TEST(RegionDetectors, StructureTableWinsOverRectangleAndRulingTables) {
    Page page = tagged_page(9);
    // Boxes around the tagged cells and ruling lines over them.
    page.rects = testing::cell_boxes(100, 500, 3, 3, 60, 20);
    // Four edges each way enclose 3 x 3 cells of 60 x 20, the grid that the tags and the boxes
    // describe too. One filed table therefore means that the other sources did not file it again.
    page.segments = ruled_grid({100, 160, 220, 280}, {500, 480, 460, 440});
    CascadeRecords records;
    const PageCascadeInput input = page.input();
    run_region_detectors(cascade_test::region_of(page.items, page.rects, page.segments), input, records);
    ASSERT_TRUE(records.tables_by_page.contains(1));
    EXPECT_EQ(records.tables_by_page.at(1).size(), 1u);
    EXPECT_EQ(records.table_item_indices, (TableItemIndices{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // Without the tag the boxes alone give the table.
    page.struct_tables.clear();
    // Needs records of its own, as the first run has already taken items 0 to 8.
    CascadeRecords untagged;
    const RegionDetection detection = run_region_detectors(cascade_test::region_of(page.items, page.rects, page.segments), page.input(), untagged);
    EXPECT_EQ(untagged.tables_by_page.at(1).size(), 1u);
    EXPECT_EQ(detection.consumed.size(), 9u);
}

TEST(RegionDetectors, RulingTableAloneIsFiled) {
    Page page;
    const std::vector<float> columns = {100, 200, 300};
    const std::vector<float> rows = {500, 470, 440, 410};
    // There is one cell fewer than edges each way, so 3 rows of 2 words become items 0 to 5 and
    // "outside" becomes item 6. The words start 10 right of and 18 below the top left corner of
    // their cell.
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        for (std::size_t c = 0; c + 1 < columns.size(); ++c) {
            page.items.push_back(word("r" + std::to_string(r) + "c" + std::to_string(c), columns[c] + 10, rows[r] - 18, 30));
        }
    }
    page.items.push_back(word("outside", 100, 200, 40));
    page.segments = ruled_grid(columns, rows);
    CascadeRecords records;
    run_page_table_cascade(page.input(), records);
    ASSERT_TRUE(records.tables_by_page.contains(1));
    EXPECT_EQ(records.tables_by_page.at(1).size(), 1u);
    EXPECT_EQ(records.table_item_indices.size(), 6u);
    EXPECT_FALSE(records.table_item_indices.contains(6));
    EXPECT_FLOAT_EQ(records.tables_by_page.at(1).front().top, 500.0f);
}

}  // namespace
}  // namespace folioscope

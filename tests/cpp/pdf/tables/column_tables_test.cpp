/*
 * Checks how tables are found from column positions on pages with few drawn rules, and what the
 * page-wide fallback does when the regions gave no table. The tests build a Page of words and
 * rectangles, wrap its items in a region and pass both to the code under test, which files its
 * result in a CascadeRecords. Two parts of that record are checked: the tables filed under the
 * page number and the set of item indices the tables took. The helper steps for splitting spans,
 * accepting a cell grid and turning thin rectangles into segments are also tested alone, at their
 * limits.
 */
#include "tables/column_tables.hpp"

#include <gtest/gtest.h>

#include "cascade_builders.hpp"
#include "tables/table_cascade.hpp"
#include "tables/line_tables.hpp"

namespace folioscope {
namespace {

using cascade_test::number_grid;
using cascade_test::Page;
using cascade_test::region_of;
using testing_pages::word;

// Left edges 120 apart. The words of number_grid are 20 wide, so a clear gap of 100 lies between
// neighbouring columns, for example from 70 to 170.
const std::vector<float> kFiveColumns = {50, 170, 290, 410, 530};

// Runs the column table on a region over all of the page's items.
CascadeRecords column_table_of(Page& page, std::size_t rects = 0, std::size_t segments = 0) {
    // The rectangles and segments added below are value-initialised and go into the region only,
    // while the page input keeps its own lists. The gate tests therefore vary nothing but the
    // counts.
    LayoutRegion region = region_of(page.items);
    region.rects.resize(rects);
    region.segments.resize(segments);
    CascadeRecords records;
    build_column_table(region, page.input(), records);
    return records;
}

TEST(ColumnTable, GateOnRectanglesSegmentsAndTakenItems) {
    Page page;
    page.items = number_grid(kFiveColumns, 6);
    // The subscript adds an empty entry for page 1 when there is none, so the rejecting cases ask
    // tables_by_page.empty() instead.
    EXPECT_EQ(column_table_of(page).tables_by_page[1].size(), 1u);
    // Five rectangles with three segments still pass. The next two checks raise one count at a
    // time, so each limit is shown to stop the table by itself.
    EXPECT_EQ(column_table_of(page, 5, 3).tables_by_page[1].size(), 1u);
    EXPECT_TRUE(column_table_of(page, 6, 3).tables_by_page.empty());
    EXPECT_TRUE(column_table_of(page, 5, 4).tables_by_page.empty());

    // One item taken by a table elsewhere on the page stops it.
    LayoutRegion region = region_of(page.items);
    CascadeRecords records;
    // Index 7 is a document index, which equals the page index here: row 1, column 2 of the grid,
    // the text "12.5". One such item out of the region's 30 is enough.
    records.table_item_indices.insert(7);
    build_column_table(region, page.input(), records);
    EXPECT_TRUE(records.tables_by_page.empty());
}

TEST(ColumnTable, TakesItsItemsAndWritesThePipeTable) {
    Page page;
    page.items = number_grid(kFiveColumns, 6);
    CascadeRecords records = column_table_of(page);
    ASSERT_EQ(records.tables_by_page[1].size(), 1u);
    EXPECT_EQ(records.table_item_indices.size(), page.items.size());
    EXPECT_FLOAT_EQ(records.tables_by_page[1][0].top, 700.0f);
    EXPECT_EQ(table_record_markdown(records.tables_by_page[1][0].record).substr(0, 31), "|0.5|1.5|2.5|3.5|4.5|\n|---|---|");
}

TEST(ColumnTable, RowCountLimits) {
    // Columns of equal length read as text from 15 lines on; a short last
    // column keeps the grid a table candidate.
    Page forty;
    // The last column stops after 4 rows, so the grid has 40 x 4 + 4 = 164 items. Forty lines are
    // the most accepted; the same grid with 41 is refused below.
    forty.items = number_grid(kFiveColumns, 40, 4);
    EXPECT_EQ(column_table_of(forty).tables_by_page[1].size(), 1u);
    Page forty_one;
    forty_one.items = number_grid(kFiveColumns, 41, 4);
    EXPECT_TRUE(column_table_of(forty_one).tables_by_page.empty());
    Page text_columns;
    // Twenty lines are well within the row limit, so it is the equal column lengths that refuse
    // this grid.
    text_columns.items = number_grid(kFiveColumns, 20);
    EXPECT_TRUE(column_table_of(text_columns).tables_by_page.empty());
}

TEST(ColumnTable, ItemAcrossTwoSpansIsInNoCell) {
    Page page;
    page.items = number_grid(kFiveColumns, 6);
    // The word covers x 150 to 250, across the second column's texts at 170 to 190. Its y of 630
    // is that of the sixth grid row (700 - 14 x 5), so it adds no row of its own.
    page.items.push_back(word("bridge", 150, 630, 100));  // reaches from the first span into the second
    CascadeRecords records = column_table_of(page);
    ASSERT_EQ(records.tables_by_page[1].size(), 1u);
    EXPECT_EQ(table_record_markdown(records.tables_by_page[1][0].record).find("bridge"), std::string::npos);
    // The table is still filed, but an item that got no cell must stay unclaimed, or its text
    // would count as taken without appearing in the table.
    EXPECT_FALSE(records.table_item_indices.contains(page.items.size() - 1));
}

TEST(RefineSpans, FirstRowWithTwoItemsInASpanSplitsIt) {
    const std::vector<ColumnSpan> spans = {{0, 100}, {100, 200}};
    auto refine = [&](std::vector<TextItem> items) { return refine_spans_by_rows(spans, items); };
    // Row 700 has one item only (fewer than spans): passed over. Row 690
    // holds three items in the first span: split once, between the first two.
    auto split = refine({word("a", 10, 700, 10), word("b", 10, 690, 10), word("c", 40, 690, 10),
                         word("d", 70, 690, 10), word("e", 150, 690, 10)});
    // Two spans become three although the crowded row would allow a second cut between c and d.
    // The cut lies midway between the right edge of b at 20 and the left edge of c at 40.
    ASSERT_EQ(split.size(), 3u);
    EXPECT_FLOAT_EQ(split[0].right, 30.0f);  // (10 + 10 + 40) / 2
    EXPECT_FLOAT_EQ(split[1].left, 30.0f);
    EXPECT_FLOAT_EQ(split[2].left, 100.0f);
    // The sixth row position is never looked at.
    std::vector<TextItem> late;
    // Five rows at 700 down to 660, each with one item per span: enough items to be looked at, but
    // nothing to split.
    for (int r = 0; r < 5; ++r) {
        late.push_back(word("x", 10, 700.0f - 10.0f * static_cast<float>(r), 10));
        late.push_back(word("y", 150, 700.0f - 10.0f * static_cast<float>(r), 10));
    }
    // These two items would split the first span if their row were examined. They also match the
    // span count, so only the row's place as the sixth keeps the result at two spans.
    late.push_back(word("p", 10, 640, 10));
    late.push_back(word("q", 40, 640, 10));
    EXPECT_EQ(refine(late).size(), 2u);
}

TEST(AcceptColumnTable, Boundaries) {
    auto grid = [](std::initializer_list<std::vector<std::string>> rows) { return CellGrid(rows); };
    const std::string s40(40, 'x');
    const std::string s41(41, 'x');
    const std::string s81(81, 'x');
    const std::string sentence = "This cell reads like a sentence.";
    struct Case {
        const char* name;
        CellGrid cells;
        std::size_t spans;
        bool accepted;
    };
    // The refused grids mostly stay within the other limits, so that one rule decides. In
    // "fill_below" 4 of 28 cells is about 0.143, while 2 of 4 rows have two filled cells and no
    // column holds more than 2 of the 4 pieces. In "rows_with_two_below_half" only 1 of 3 rows has
    // two, and the first column holds exactly 3 of 5. In "column_holds_more" it holds 4 of 6,
    // about 67 percent. The long cell cases have mean lengths of only 9 and 17.
    const Case cases[] = {
        // 3 of 20 cells filled: exactly 0.15; 4 of 28 is below it.
        {"fill_0_15", grid({{"a", "b", "", "", "", "", "", "", "", ""}, {"", "", "c", "", "", "", "", "", "", ""}}),
         10, true},
        {"fill_below", grid({{"a", "b", "", "", "", "", ""}, {"c", "d", "", "", "", "", ""}, {"", "", "", "", "", "", ""},
                              {"", "", "", "", "", "", ""}}),
         7, false},
        {"rows_with_two_below_half", grid({{"a", "b", "c"}, {"d", "", ""}, {"e", "", ""}}), 3, false},
        {"mean_length_41", grid({{s41, s41}, {s41, s41}}), 2, false},
        {"mean_length_exactly_40", grid({{s40, s40}, {s40, s40}}), 2, true},
        {"long_cells_10_percent", grid({{s81, "a", "b", "c", "d"}, {"e", "f", "g", "h", "i"}}), 5, true},
        {"long_cells_20_percent", grid({{s81, "a", "b", "c", "d"}, {"e", "f", "g", "h", s81}}), 5, false},
        {"sentences", grid({{sentence, "1", "2"}, {"3", "4", "5"}}), 3, false},
        {"column_holds_60_percent", grid({{"a", "b"}, {"c", ""}, {"d", "e"}}), 2, true},
        {"column_holds_more", grid({{"a", "b"}, {"c", ""}, {"d", ""}, {"e", "f"}}), 2, false},
    };
    for (const auto& test : cases) {
        // The last argument is the row count of the grid. The span count is passed separately, and
        // in these cases it equals the width of the rows.
        EXPECT_EQ(accept_column_table(test.cells, test.spans, test.cells.size()), test.accepted) << test.name;
    }
}

TEST(ThinRectSegments, HorizontalVerticalAndNegativeSizes) {
    const std::vector<PageRect> rects = {
        {10, 100, 50, 1, 1},     // horizontal through y 100.5
        {60, 100, -50, -1, 1},   // the same, stored the other way round
        {10, 100, 1.5f, 40, 1},  // vertical through x 10.75
        {10, 100, 9.9f, 1, 1},   // too short
        {10, 100, 50, 2, 1},     // too thick
        {10, 100, 50, 1, 2},     // another page
    };
    // Of the six rectangles only the first three qualify. Each becomes the centre line along its
    // longer side, with the ends in ascending order.
    const auto segments = segments_from_thin_rects(rects, 1);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_FLOAT_EQ(segments[0].y1, 100.5f);
    EXPECT_FLOAT_EQ(segments[0].x2, 60.0f);
    EXPECT_FLOAT_EQ(segments[1].x1, 10.0f);
    // With height -1 the second rectangle covers y 99 to 100, so its centre line is at 99.5, one
    // below the first one's, and its x range is turned round to start at 10.
    EXPECT_FLOAT_EQ(segments[1].y1, 99.5f);
    EXPECT_FLOAT_EQ(segments[2].x1, 10.75f);
    EXPECT_FLOAT_EQ(segments[2].y2, 140.0f);
}

// A ruled table drawn with thin filled rectangles: 4 vertical rules and
// `horizontals` horizontal ones from y 500 down.
Page thin_rect_table_page(int horizontals) {
    Page page;
    const std::vector<float> columns = {100, 200, 300, 400};
    std::vector<float> rows = {500, 470, 430, 415, 380, 330};  // unevenly spaced, as ruled tables are
    // Keeps the topmost rules. The table has one row fewer than it has horizontal rules: six rules
    // give 5 rows of 3 cells, 15 words.
    rows.resize(static_cast<std::size_t>(horizontals));
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        for (std::size_t c = 0; c + 1 < columns.size(); ++c) {
            // Each word is 10 wide and starts 5 left of the cell's centre, so it sits in the
            // middle: the first one covers x 145 to 155 at y 485.
            page.items.push_back(word("r" + std::to_string(r) + "c" + std::to_string(c),
                                      (columns[c] + columns[c + 1]) * 0.5f - 5.0f, (rows[r] + rows[r + 1]) * 0.5f, 10));
        }
    }
    // Rules are 1 thick and shifted by half of that, so their centre lines fall exactly on the row
    // and column positions. The vertical ones run from the lowest kept row up to the top.
    for (float y : rows) page.rects.push_back({100, y - 0.5f, 300, 1, 1});
    for (float x : columns) page.rects.push_back({x - 0.5f, rows.back(), 1, rows.front() - rows.back(), 1});
    return page;
}

TEST(PageTableFallback, ThinRectanglesFromTenOn) {
    // With the four vertical rules these make 9 and 10 thin rectangles, one on each side of the
    // limit.
    for (const auto& [horizontals, found] : {std::pair{5, false}, std::pair{6, true}}) {
        Page page = thin_rect_table_page(horizontals);
        CascadeRecords records;
        const PageCascadeInput input = page.input();
        PageRegions regions;
        regions.regions.push_back(region_of(page.items));
        page_table_fallback(regions, input, records);
        // The rules give a table, searched for only from ten thin rectangles on.
        EXPECT_EQ(detect_line_tables(page.items, segments_from_thin_rects(page.rects, 1), 1).size(), 1u);
        // Uses contains rather than the subscript, which would itself create the entry being asked
        // about.
        EXPECT_EQ(records.tables_by_page.contains(1), found) << horizontals;
        if (found) {
            EXPECT_EQ(records.table_item_indices.size(), page.items.size());
        }
    }
    // A page that already has a table gets no fallback.
    Page page = thin_rect_table_page(6);
    CascadeRecords records;
    // A hand-made table with one cell is filed under page 1. The page is the one with ten thin
    // rectangles that gave a table in the loop above, so only this entry can hold the fallback
    // back.
    records.tables_by_page[1].push_back({0.0f, {"", {{{{"a"}}, {}}}}});
    PageRegions regions;
    regions.regions.push_back(region_of(page.items));
    page_table_fallback(regions, page.input(), records);
    EXPECT_EQ(records.tables_by_page[1].size(), 1u);
    EXPECT_TRUE(records.table_item_indices.empty());
}

TEST(PageTableFallback, AlignmentOverTheWholePageOnlyOnSplitPages) {
    Page page;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 3; ++c) {
            TextItem item = word(std::to_string(r * 10 + c) + ".5", 100 + 100.0f * static_cast<float>(c),
                                 600 - 12.0f * static_cast<float>(r), 16);
            item.font_size = item.height = 8.0f;
            page.items.push_back(item);
        }
    }
    // This page has no rectangles, so a table can only come from the alignment of its 18 figures.
    // The two PageRegions differ only in whole_page, which stays empty here.
    PageRegions one_region;
    one_region.regions.push_back(region_of(page.items));
    CascadeRecords none;
    page_table_fallback(one_region, page.input(), none);
    EXPECT_TRUE(none.tables_by_page.empty());

    PageRegions split;
    split.regions.push_back(region_of(page.items));
    // Filling whole_page is what marks the page as split in this test; the list of regions still
    // holds a single one.
    split.whole_page = region_of(page.items);
    CascadeRecords found;
    page_table_fallback(split, page.input(), found);
    EXPECT_EQ(found.tables_by_page[1].size(), 1u);
    // All 18 items are claimed under their document indices, which the region's item map gives as
    // the same numbers.
    EXPECT_EQ(found.table_item_indices.size(), page.items.size());
}

}  // namespace
}  // namespace folioscope

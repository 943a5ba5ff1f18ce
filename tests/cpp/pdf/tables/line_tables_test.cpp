/*
 * Checks how ruled lines and text items become a table. The small tests call the coordinate
 * helpers and build_cell_grid directly. The larger ones go through detect_line_tables, which takes
 * the page's items, its segments and a page number. Limits are tested in pairs, one input just
 * inside and one just outside, so a failure points at a single threshold. Row coordinates run from
 * the top of the page down, so they are listed in falling order, while column coordinates rise.
 */
#include "tables/line_tables.hpp"

#include <gtest/gtest.h>

#include "pdf_support/page_builders.hpp"
#include "tables/table_markdown.hpp"

namespace folioscope {
namespace {

using testing_pages::ruled_grid;
using testing_pages::segment;
using testing_pages::word;

// One text item in the middle of every cell of the grid, named by its row
// and column.
std::vector<TextItem> cell_items(const std::vector<float>& columns, const std::vector<float>& rows) {
    // Each item is 10 wide and starts 5 left of the cell's middle, so its own centre falls on the
    // middle: columns 100 and 200 give x 145 and centre 150. Fewer than two coordinates on either
    // axis give no items.
    std::vector<TextItem> items;
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        for (std::size_t c = 0; c + 1 < columns.size(); ++c) {
            const float x = (columns[c] + columns[c + 1]) * 0.5f - 5.0f;
            const float y = (rows[r] + rows[r + 1]) * 0.5f;
            items.push_back(word("r" + std::to_string(r) + "c" + std::to_string(c), x, y, 10));
        }
    }
    return items;
}

// Text and rules are built from the same coordinates, so the count depends on the grid's shape
// alone and not on misplaced text.
std::size_t tables_found(const std::vector<float>& columns, const std::vector<float>& rows) {
    return detect_line_tables(cell_items(columns, rows), ruled_grid(columns, rows), 1).size();
}

TEST(LineTables, DedupKeepsDistanceToTheLastKeptValue) {
    const std::vector<float> values = {6, 0, 4, 2};
    // Sorted, the values are 0, 2, 4, 6. 2 is too near 0 and goes, 4 is measured from 0 and stays,
    // 6 is too near 4. Measuring from the previous value instead would drop everything after 0.
    EXPECT_EQ(dedup_coords(values, 3.0f), (std::vector<float>{0, 4}));
    const std::vector<float> rules = {104, 100, 102};
    EXPECT_EQ(dedup_coords(rules, 3.0f), (std::vector<float>{100, 104}));
    EXPECT_EQ(values, (std::vector<float>{6, 0, 4, 2}));
}

TEST(LineTables, CoordGaps) {
    const std::vector<float> ys = {100, 80, 50};
    // Gaps are positive for falling coordinates: 100 - 80 = 20 and 80 - 50 = 30. A single
    // coordinate has no neighbour and gives an empty list.
    EXPECT_EQ(coord_gaps(ys), (std::vector<float>{20, 30}));
    EXPECT_TRUE(coord_gaps(std::vector<float>{1}).empty());
}

TEST(LineTables, BoundaryCountsAndExtent) {
    const std::vector<float> cols = {100, 200, 300};
    const std::vector<float> rows = {500, 470, 430, 420};
    EXPECT_EQ(tables_found(cols, rows), 1u);
    EXPECT_EQ(tables_found(cols, {500, 470}), 0u);                 // two horizontal rules
    EXPECT_EQ(tables_found({100, 120, 140}, rows), 0u);            // 40 wide
    // This case and the next differ only in the lowest rule, so the extent alone decides: 750 high
    // is refused, 650 high passes.
    EXPECT_EQ(tables_found({50, 350, 650}, {780, 500, 300, 30}), 0u);  // 600 x 750
    EXPECT_EQ(tables_found({50, 350, 650}, {780, 500, 300, 130}), 1u);  // 600 x 650
    std::vector<float> many_cols;
    // 22 column rules from x 50 to 575 are one too many; without the last, 21 remain and pass.
    for (int i = 0; i < 22; ++i) many_cols.push_back(50.0f + 25.0f * static_cast<float>(i));
    EXPECT_EQ(tables_found(many_cols, rows), 0u);
    many_cols.pop_back();
    EXPECT_EQ(tables_found(many_cols, rows), 1u);
    std::vector<float> many_rows;
    // Taking 1 off every odd rule makes the gaps alternate between 9 and 7, so the rows are not of
    // equal height. The 81 rules span 640, less than the 650 accepted above, which leaves their
    // number as the reason for the refusal.
    for (int i = 0; i < 81; ++i) many_rows.push_back(750.0f - 8.0f * static_cast<float>(i) - (i % 2 ? 1.0f : 0.0f));
    EXPECT_EQ(tables_found(cols, many_rows), 0u);
    many_rows.pop_back();
    EXPECT_EQ(tables_found(cols, many_rows), 1u);
}

TEST(LineTables, SegmentsOfOneVerticalRuleOrTooShortOrSlanted) {
    const std::vector<float> cols = {100, 200, 300};
    const std::vector<float> rows = {500, 470, 430, 420};
    const auto items = cell_items(cols, rows);
    auto segments = ruled_grid(cols, rows);
    EXPECT_EQ(detect_line_tables(items, segments, 1).size(), 1u);
    EXPECT_TRUE(detect_line_tables(items, segments, 2).empty());
    // Only one vertical rule: the others are too short, or slanted beyond 2 degrees.
    auto one_vertical = segments;
    // The indices rely on ruled_grid listing the four row rules first, top down, and then the
    // column rules from the left: entry 5 is the rule at x 200 and entry 6 the one at x 300.
    one_vertical[rows.size() + 1] = segment(200, 500, 200, 480.1f);  // 19.9 long
    // 1.1 over 30 is about 2.1 degrees off the vertical. The 1 over 30 used further down is about
    // 1.9 degrees and still counts.
    one_vertical[rows.size() + 2] = segment(300, 500, 301.1f, 470);   // 1.1 over 30
    EXPECT_TRUE(detect_line_tables(items, one_vertical, 1).empty());
    // A rule rising 1 over 30 is still horizontal.
    auto slanted = segments;
    // Entry 1 is the row rule at y 470. It is replaced by two pieces that meet at (130, 471), so
    // the boundary still has to be found from a rising and a falling part.
    slanted[1] = segment(100, 470, 130, 471);
    slanted.push_back(segment(130, 471, 300, 470));
    EXPECT_EQ(detect_line_tables(items, slanted, 1).size(), 1u);
}

TEST(LineTables, EvenRowsAreNoTable) {
    const std::vector<float> cols = {100, 200, 300};
    EXPECT_EQ(tables_found(cols, {100, 80, 60, 40, 20}), 0u);
    // Only the last gap changes, from 20 to 30, and that is enough for five boundaries to pass.
    EXPECT_EQ(tables_found(cols, {100, 80, 60, 40, 10}), 1u);
    EXPECT_EQ(tables_found(cols, {100, 80, 60, 40}), 1u);  // four boundaries are never tested
}

TEST(LineTables, TableMustTakeAFifthOfThePageText) {
    const std::vector<float> cols = {100, 200, 300};
    const std::vector<float> rows = {500, 470, 430, 420};
    auto items = cell_items(cols, rows);  // 6 items in the grid
    // The body lines run from y 300 down to 70, all below the grid's last rule at 420, so they add
    // to the page's text without entering a cell.
    for (int i = 0; i < 24; ++i) items.push_back(word("body", 100, 300.0f - 10.0f * static_cast<float>(i), 30));
    EXPECT_EQ(detect_line_tables(items, ruled_grid(cols, rows), 1).size(), 1u);  // 6 / 30
    items.push_back(word("one more", 100, 50, 30));
    EXPECT_TRUE(detect_line_tables(items, ruled_grid(cols, rows), 1).empty());  // 6 / 31
}

// A table of one-line rows, every row rule across the width, one column
// rule between the label and the figures and no frame at the sides: the
// figures make it a table though its rows are of equal height and it takes
// a small share of a page of prose. Without the figures it stays no table.
TEST(LineTables, EqualRowsWithAColumnOfFiguresAreATable) {
    const std::vector<float> rows = {600, 584, 568, 552, 536, 520};
    const auto page_of = [&](bool figures) {
        std::vector<TextItem> items = {word("Country", 80, 589, 40), word("Share", 300, 589, 30)};
        const char* names[] = {"Denmark", "Finland", "Estonia", "Sweden", "Spain"};
        for (std::size_t r = 1; r + 1 < rows.size(); ++r) {
            // The text sits 5 above the lower rule of its row: for r = 1 that is 573, between the
            // rules at 584 and 568. The heading at 589 has the same distance from 584.
            const float baseline = rows[r] + 5 - 16;
            items.push_back(word(names[r - 1], 80, baseline, 40));
            items.push_back(word(figures ? std::to_string(17 * r) + " 455" : std::string("some"), 300, baseline, 30));
        }
        // The table holds 10 of the page's 70 items, about 14 percent, which is under the fifth
        // asked for in the test above.
        for (int i = 0; i < 60; ++i) items.push_back(word("prose", 72, 480.0f - 6.0f * static_cast<float>(i), 400));
        return items;
    };
    std::vector<PageSegment> segments;
    for (const float y : rows) segments.push_back(segment(72, y, 500, y));
    segments.push_back(segment(250, rows.front(), 250, rows.back()));
    const auto tables = detect_line_tables(page_of(true), segments, 1);
    ASSERT_EQ(tables.size(), 1u);
    // Only x 250 has a vertical rule. 72 and 500 are the ends of the row rules, which close the
    // table at the sides.
    EXPECT_EQ(tables[0].columns, (std::vector<float>{72, 250, 500}));
    EXPECT_EQ(tables[0].cells[1], (std::vector<std::string>{"Denmark", "17 455"}));
    EXPECT_TRUE(detect_line_tables(page_of(false), segments, 1).empty());
}

TEST(LineTables, CellPlacementHasTwoUnitsOfSlack) {
    const std::vector<float> cols = {100, 200, 300};
    const std::vector<float> rows = {500, 470, 430};
    // An item is placed by its horizontal centre. "in" has its centre at 98.5, within 2 of the
    // left rule at 100, while "out" has 97.5 and misses. "edge" at 199 is within reach of both
    // columns and goes once, into the left one. "low" lies 1.5 under the last rule and still
    // counts.
    std::vector<TextItem> items = {word("in", 88.5f, 480, 20), word("out", 87.5f, 480, 20),
                                   word("edge", 199, 450, 0), word("low", 150, 428.5f, 10),
                                   word("other page", 150, 450, 10, 2)};
    const auto grid = build_cell_grid(items, cols, rows, 1);
    EXPECT_EQ(grid.cells, (CellGrid{{"in", ""}, {"edge low", ""}}));
    EXPECT_EQ(grid.item_indices, (std::vector<std::size_t>{0, 2, 3}));
    // A cell's items read from the top down, left to right on one height.
    items = {word("b", 160, 480, 5), word("c", 110, 475, 5), word("a", 110, 480, 5), word(" ", 120, 480, 5)};
    // The two items at 480 come before the one at 475, though "c" starts further left than "b".
    // The blank item between "a" and "b" adds no second space.
    EXPECT_EQ(build_cell_grid(items, cols, rows, 1).cells[0][0], "a b c");
}

TEST(LineTables, RuledTableWithVariedRowHeightsBecomesItsPipeTable) {
    // A table as a report generator draws it: outer box, inner rules per
    // cell edge, rows of different heights, one cell of two lines, one cell
    // with a pipe, and text of the page around it.
    const std::vector<float> cols = {72, 200, 320, 460};
    const std::vector<float> rows = {700, 680, 640, 620, 560, 540};
    std::vector<PageSegment> segments;
    for (const float y : {rows.front(), rows.back()}) segments.push_back(segment(cols.front(), y, cols.back(), y));
    for (const float x : {cols.front(), cols.back()}) segments.push_back(segment(x, rows.front(), x, rows.back()));
    // The inner rules come in pieces one cell long, so a boundary has to be put together from
    // several segments. The shortest upright pieces are 20 long, just above the 19.9 refused
    // earlier.
    for (std::size_t r = 1; r + 1 < rows.size(); ++r) {
        for (std::size_t c = 0; c + 1 < cols.size(); ++c) segments.push_back(segment(cols[c], rows[r], cols[c + 1], rows[r]));
    }
    for (std::size_t c = 1; c + 1 < cols.size(); ++c) {
        for (std::size_t r = 0; r + 1 < rows.size(); ++r) segments.push_back(segment(cols[c], rows[r], cols[c], rows[r + 1]));
    }
    const std::vector<std::vector<std::vector<std::string>>> cell_lines = {
        {{"Name"}, {"Kind"}, {"Notes"}},
        {{"Alpha"}, {"A|B"}, {"first line", "second line"}},
        {{"Beta"}, {"C"}, {"short"}},
        {{"Gamma"}, {"D"}, {"tall row", "of three", "lines"}},
        {{"Delta"}, {""}, {"last"}},
    };
    std::vector<TextItem> items = {word("Heading of the page", 72, 740, 200)};
    for (std::size_t r = 0; r < cell_lines.size(); ++r) {
        for (std::size_t c = 0; c < cell_lines[r].size(); ++c) {
            float y = rows[r] - 14.0f;
            for (const auto& text : cell_lines[r][c]) {
                // An empty text makes no item, so the blank cell in the last row must come from
                // the rules alone.
                if (!text.empty()) items.push_back(word(text, cols[c] + 4.0f, y, 60));
                y -= 12.0f;
            }
        }
    }
    items.push_back(word("Text after the table.", 72, 500, 200));
    const auto tables = detect_line_tables(items, segments, 1);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].columns, cols);
    // Rows keep only the top edge of each row, so the bottom rule at 540 is absent, while columns
    // keep all four edges.
    EXPECT_EQ(tables[0].rows, (std::vector<float>{700, 680, 640, 620, 560}));
    EXPECT_EQ(format_table_markdown(tables[0]),
              "|Name|Kind|Notes|\n|---|---|---|\n|Alpha|A\\|B|first line second line|\n|Beta|C|short|\n"
              "|Gamma|D|tall row of three lines|\n|Delta||last|\n");
    // The two items left out are the heading at y 740 and the paragraph at 500, outside the rules
    // from 700 to 540. They must stay available as page text.
    EXPECT_EQ(tables[0].item_indices.size(), items.size() - 2);
}

}  // namespace
}  // namespace folioscope

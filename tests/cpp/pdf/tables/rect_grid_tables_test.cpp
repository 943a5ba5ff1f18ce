#include "tables/rect_grid_tables.hpp"

#include <gtest/gtest.h>

#include "tables/text_column_grid.hpp"
#include "pdf_support/rect_test_builders.hpp"

namespace folioscope {
namespace {

using testing::as_boxes;
using testing::cell_boxes;
using testing::cell_texts;
using testing::rect_at;
using testing::text_at;
using Kind = EdgeGridOutcome::Kind;

EdgeGridOutcome run_edge_grid(const std::vector<TextItem>& items, const std::vector<RectBox>& boxes,
                              bool second_try = false) {
    return edge_grid_table(items, boxes, 1, {}, second_try);
}

TEST(EdgeGridTable, ThreeByThreeCellGrid) {
    auto boxes = as_boxes(cell_boxes(100, 500, 3, 3, 60, 20));
    auto items = cell_texts(100, 500, 3, 3, 60, 20);
    auto outcome = run_edge_grid(items, boxes);
    ASSERT_EQ(outcome.kind, Kind::Built);
    const auto& t = *outcome.table;
    EXPECT_EQ(t.columns, (std::vector<float>{130, 190, 250}));
    EXPECT_EQ(t.rows, (std::vector<float>{490, 470, 450}));
    EXPECT_EQ(t.cells, (CellGrid{{"r0c0", "r0c1", "r0c2"}, {"r1c0", "r1c1", "r1c2"}, {"r2c0", "r2c1", "r2c2"}}));
    EXPECT_EQ(t.item_indices.size(), 9u);
}

TEST(EdgeGridTable, ColumnEdgeLimits) {
    // One column (two x edges) is no grid.
    EXPECT_EQ(run_edge_grid(cell_texts(100, 500, 1, 4, 60, 20), as_boxes(cell_boxes(100, 500, 1, 4, 60, 20))).kind,
              Kind::Rejected);
    // 25 columns (26 edges) still build, 26 columns (27 edges) do not.
    for (auto [columns, kind] : {std::pair{25, Kind::Built}, std::pair{26, Kind::Rejected}}) {
        auto boxes = as_boxes(cell_boxes(10, 500, columns, 3, 20, 20));
        auto items = cell_texts(10, 500, columns, 3, 20, 20);
        for (auto& item : items) item.width = 8.0f;
        EXPECT_EQ(run_edge_grid(items, boxes).kind, kind) << columns;
    }
}

TEST(EdgeGridTable, BoxOverTwoRowsJoinsTheirTexts) {
    // Column 0 has one tall box over rows 0 and 1; the other columns have a
    // box per row.
    std::vector<PageRect> rects{rect_at(100, 460, 60, 40)};
    for (int r = 0; r < 3; ++r) {
        for (int c = 1; c < 3; ++c) rects.push_back(rect_at(100 + 60.0f * static_cast<float>(c), 480 - 20.0f * static_cast<float>(r), 60, 20));
    }
    rects.push_back(rect_at(100, 440, 60, 20));
    auto items = cell_texts(100, 500, 3, 3, 60, 20);
    auto outcome = run_edge_grid(items, as_boxes(rects));
    ASSERT_EQ(outcome.kind, Kind::Built);
    EXPECT_EQ(outcome.table->cells[0][0], "r0c0 r1c0");
    EXPECT_EQ(outcome.table->cells[1][0], "");
    EXPECT_EQ(outcome.table->cells[2][0], "r2c0");
}

TEST(EdgeGridTable, TextInOneRowAsksForARetry) {
    auto boxes = as_boxes(cell_boxes(100, 500, 3, 3, 60, 20));
    auto items = cell_texts(100, 500, 3, 1, 60, 20);
    EXPECT_EQ(run_edge_grid(items, boxes).kind, Kind::RetryWithoutFrame);
}

TEST(EdgeGridTable, FrameRetryDropsTheFrameEdges) {
    // Twelve rows of cells inside a frame box drawn from the page corner.
    // In the first run the frame spans every cell and pulls each column's
    // texts into its top row, so only one row has content.
    auto rects = cell_boxes(100, 400, 2, 12, 80, 20);
    rects.push_back(rect_at(0, 0, 400, 420));
    auto boxes = as_boxes(rects);
    auto one_row = cell_texts(100, 400, 2, 1, 80, 20);
    EXPECT_EQ(run_edge_grid(one_row, boxes).kind, Kind::RetryWithoutFrame);
    EXPECT_FALSE(edge_grid_table_with_frame_retry(one_row, boxes, 1));
    // The second run leaves the frame out and needs half of the rows with
    // content: text in one row is not enough, in seven of twelve it is.
    auto seven_rows = cell_texts(100, 400, 2, 7, 80, 20);
    EXPECT_EQ(run_edge_grid(seven_rows, boxes).kind, Kind::RetryWithoutFrame);
    auto table = edge_grid_table_with_frame_retry(seven_rows, boxes, 1);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columns, (std::vector<float>{140, 220}));
}

TEST(EdgeGridTable, SecondRunCapsCellLength) {
    auto boxes = as_boxes(cell_boxes(100, 500, 2, 3, 300, 20));
    for (auto [length, kind] : {std::pair{200u, Kind::Built}, std::pair{201u, Kind::Rejected}}) {
        auto items = cell_texts(100, 500, 2, 3, 300, 20);
        items[0].text = std::string(length, 'x');
        EXPECT_EQ(run_edge_grid(items, boxes, true).kind, kind) << length;
    }
}

TEST(EdgeGridTable, EmptyColumnsInsideRejectAndAtTheEdgesAreCut) {
    auto boxes = as_boxes(cell_boxes(100, 500, 4, 3, 60, 20));
    auto items = cell_texts(100, 500, 4, 3, 60, 20);
    auto without_column = [&](int column) {
        std::vector<TextItem> kept;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (static_cast<int>(i % 4) != column) kept.push_back(items[i]);
        }
        return kept;
    };
    EXPECT_EQ(run_edge_grid(without_column(1), boxes).kind, Kind::Rejected);
    auto outcome = run_edge_grid(without_column(0), boxes);
    ASSERT_EQ(outcome.kind, Kind::Built);
    EXPECT_EQ(outcome.table->columns, (std::vector<float>{190, 250, 310}));
    EXPECT_EQ(outcome.table->cells[0], (std::vector<std::string>{"r0c1", "r0c2", "r0c3"}));
}

TEST(EdgeGridTable, RowBandBound) {
    // A page is at most 14,400 units high and row edges closer than 6 merge,
    // so 2,400 row bands is the most a real grid has; one more is no table.
    for (auto [rows, kind] : {std::pair{2400, Kind::Built}, std::pair{2401, Kind::Rejected}}) {
        auto boxes = as_boxes(cell_boxes(100, 30000, 2, rows, 60, 10));
        auto items = cell_texts(100, 30000, 2, rows, 60, 10);
        EXPECT_EQ(run_edge_grid(items, boxes).kind, kind) << rows;
    }
}

TEST(TextColumnPositions, ClustersOfTwoOrMore) {
    auto positions = [](std::vector<float> xs) {
        std::vector<TextItem> items;
        for (float x : xs) items.push_back(text_at("a", x, 100));
        std::vector<const TextItem*> pointers;
        for (const auto& item : items) pointers.push_back(&item);
        return text_column_positions(pointers);
    };
    EXPECT_TRUE(positions({100}).empty());
    EXPECT_EQ(positions({100, 102, 300, 305}), (std::vector<float>{101, 302.5f}));
    EXPECT_TRUE(positions({}).empty());
}

// Stripes `width` wide, 20 high, with three columns of text in each.
std::pair<std::vector<TextItem>, std::vector<RectBox>> stripes(std::vector<float> widths,
                                                               const std::string& long_text = "") {
    std::vector<TextItem> items;
    std::vector<PageRect> rects;
    for (std::size_t r = 0; r < widths.size(); ++r) {
        float bottom = 500 - 20.0f * static_cast<float>(r + 1);
        rects.push_back(rect_at(100, bottom, widths[r], 20));
        items.push_back(text_at(r == 0 && !long_text.empty() ? long_text : "item" + std::to_string(r), 105, bottom + 5));
        items.push_back(text_at(std::to_string(r * 10), 205, bottom + 5));
        items.push_back(text_at(std::to_string(r * 7), 285, bottom + 5));
    }
    return {items, as_boxes(rects)};
}

TEST(BandedRowsTable, StripesOfEqualWidth) {
    auto [items, boxes] = stripes({400, 400, 400, 400, 300});
    auto table = banded_rows_table(items, boxes, 1);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->cells.size(), 5u);
    EXPECT_EQ(table->cells[1], (std::vector<std::string>{"item1", "10", "7"}));
    // A median width of exactly 200 is no stripe table.
    auto [narrow_items, narrow] = stripes({200, 200, 200, 200});
    EXPECT_FALSE(banded_rows_table(narrow_items, narrow, 1));
    // Fewer than 3 boxes neither.
    EXPECT_FALSE(banded_rows_table(items, std::vector<RectBox>(boxes.begin(), boxes.begin() + 2), 1));
}

TEST(TextColumnGrid, LongCellLimitOfTheBandProfile) {
    // 1500 bytes pass with three columns but not with two.
    auto [items, boxes] = stripes({400, 400, 400, 400}, std::string(1500, 'x'));
    EXPECT_TRUE(banded_rows_table(items, boxes, 1));
    std::vector<TextItem> two_columns;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i % 3 != 2) two_columns.push_back(items[i]);
    }
    EXPECT_FALSE(banded_rows_table(two_columns, boxes, 1));
}

TEST(TextColumnGrid, ProseTestCountsStopWordCells) {
    auto grid = [](int cells, int with_the) {
        CellGrid rows(1);
        for (int i = 0; i < cells; ++i) rows[0].push_back(i < with_the ? "over the top" : "42");
        return rows;
    };
    EXPECT_TRUE(reads_as_prose(grid(8, 2)));    // one in four: 10 > 7
    EXPECT_FALSE(reads_as_prose(grid(12, 2)));  // one in six: 10 > 11 fails
    // Whole words only, letters and apostrophes; ASCII case folded.
    EXPECT_FALSE(reads_as_prose({{"other", "theme", "1", "2", "3", "4"}}));
    EXPECT_TRUE(reads_as_prose({{"DON'T", "x", "1"}}));
}

}  // namespace
}  // namespace folioscope

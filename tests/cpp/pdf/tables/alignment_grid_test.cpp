#include "tables/alignment_grid.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "pdf_support/rect_test_builders.hpp"

namespace folioscope {
namespace {

using testing::text_at;

// Pieces laid out as a grid of texts: row r at y = top - gap * r, column c
// at xs[c]; empty strings leave the cell out. Candidate indices count from
// 100 so that they cannot be confused with positions.
struct Pieces {
    std::deque<TextItem> items;
    std::vector<AlignmentCandidate> candidates;

    void add(std::string text, float x, float y, float size = 8.0f) {
        items.push_back(text_at(std::move(text), x, y, 20.0f, size));
        candidates.push_back({100 + candidates.size(), &items.back()});
    }
    void add_rows(const std::vector<std::vector<std::string>>& rows, const std::vector<float>& xs, float top,
                  float gap = 12.0f) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                if (!rows[r][c].empty()) add(rows[r][c], xs[c], top - gap * static_cast<float>(r));
            }
        }
    }
};

std::vector<std::vector<std::string>> figures(int rows, int columns) {
    std::vector<std::vector<std::string>> grid;
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> row{"Item " + std::to_string(r)};
        for (int c = 1; c < columns; ++c) row.push_back(std::to_string(r * 10 + c) + ".5");
        grid.push_back(row);
    }
    return grid;
}

TEST(AlignmentGrid, AlignedFiguresFormATable) {
    Pieces p;
    p.add_rows(figures(6, 3), {100, 200, 300}, 500);
    auto table = build_alignment_grid(p.candidates, false);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columns, (std::vector<float>{100, 200, 300}));
    EXPECT_EQ(table->rows.front(), 500.0f);
    EXPECT_EQ(table->rows.size(), 6u);
    EXPECT_EQ(table->cells[2], (std::vector<std::string>{"Item 2", "21.5", "22.5"}));
    EXPECT_EQ(table->item_indices.front(), 100u);
    EXPECT_EQ(table->item_indices.size(), 18u);
}

TEST(AlignmentGrid, BetweenTwoAndTwentyFiveColumns) {
    for (auto [columns, accepted] : {std::pair{25, true}, std::pair{26, false}, std::pair{1, false}}) {
        Pieces p;
        std::vector<float> xs;
        for (int c = 0; c < columns; ++c) xs.push_back(60.0f * static_cast<float>(c));
        p.add_rows(figures(4, columns), xs, 500);
        EXPECT_EQ(build_alignment_grid(p.candidates, false).has_value(), accepted) << columns;
    }
}

TEST(AlignmentGrid, StrictRejectsAColumnHoldingMostPieces) {
    // Eight labels, four figures: the label column holds 2/3 of the pieces.
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < 8; ++r) rows.push_back({"Item" + std::to_string(r), r % 2 ? "" : std::to_string(r * 7)});
    Pieces p;
    p.add_rows(rows, {100, 200}, 500);
    EXPECT_TRUE(build_alignment_grid(p.candidates, false));
    EXPECT_FALSE(build_alignment_grid(p.candidates, true));
}

TEST(AlignmentGrid, LeadingLabelAndTitleRowsAreTrimmed) {
    struct Case {
        std::vector<std::string> first_row;
        bool trimmed;
    };
    for (const auto& c : {Case{{"Name:", "Date:", ""}, true}, Case{{"Sales", "Sales", ""}, true},
                          Case{{"Item", "10", "20"}, false}}) {
        Pieces p;
        p.add_rows({c.first_row}, {100, 200, 300}, 520);
        p.add_rows(figures(6, 3), {100, 200, 300}, 500);
        auto table = build_alignment_grid(p.candidates, false);
        ASSERT_TRUE(table) << c.first_row[0];
        EXPECT_EQ(table->rows.front(), c.trimmed ? 500.0f : 520.0f) << c.first_row[0];
        EXPECT_EQ(table->cells.size(), c.trimmed ? 6u : 7u);
        // The trimmed row's pieces (the first two candidates) are gone.
        EXPECT_EQ(table->item_indices.front(), c.trimmed ? 102u : 100u) << c.first_row[0];
    }
}

TEST(AlignmentGrid, PiecesOfKeptRowsAreListedEvenCloseToATrimmedRow) {
    // The title row 12 above the first kept row: the kept row's pieces are in
    // the cells, so they are in the item indices too.
    Pieces p;
    p.add_rows({{"Sales", "Sales", ""}}, {100, 200, 300}, 520);
    p.add_rows(figures(6, 3), {100, 200, 300}, 508);
    auto table = build_alignment_grid(p.candidates, false);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows.front(), 508.0f);
    EXPECT_EQ(table->item_indices.size(), 18u);
    EXPECT_EQ(table->item_indices.front(), 102u);
}

TEST(AlignmentGrid, RightToLeftCellsJoinFromTheRight) {
    Pieces p;
    p.add_rows(figures(6, 3), {100, 200, 300}, 500);
    // Two Hebrew words in the first cell of the top row, the second to the
    // right of the first.
    p.items[0].text = "\u05E9\u05DC\u05D5\u05DD";
    p.add("\u05E2\u05D5\u05DC\u05DD", 112, 500);
    auto table = build_alignment_grid(p.candidates, false);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->cells[0][0], "\u05E2\u05D5\u05DC\u05DD \u05E9\u05DC\u05D5\u05DD");
}

TEST(AlignmentGrid, AtMostTwoHundredRows) {
    for (auto [rows, accepted] : {std::pair{200, true}, std::pair{201, false}}) {
        Pieces p;
        p.add_rows(figures(rows, 3), {100, 200, 300}, 3000, 10.0f);
        EXPECT_EQ(build_alignment_grid(p.candidates, false).has_value(), accepted) << rows;
    }
}

TEST(AlignmentGrid, DotLeadersRejectEvenAContentsListing) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < 6; ++r) rows.push_back({"Chapter " + std::to_string(r) + " ..... " + std::to_string(r + 3), "x"});
    Pieces p;
    p.add_rows(rows, {100, 300}, 500);
    EXPECT_FALSE(build_alignment_grid(p.candidates, false));
}

}  // namespace
}  // namespace folioscope

#include "tables/detect_heuristic_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tables/heuristic_phrases.hpp"
#include "pdf_support/rect_test_builders.hpp"

namespace folioscope {
namespace {

using testing::text_at;

constexpr float kBody = 10.0f;

// Rows of texts at the given column xs, `gap` apart from y = top down.
void add_rows(std::vector<TextItem>& items, const std::vector<std::vector<std::string>>& rows,
              const std::vector<float>& xs, float top, float size, float gap = 12.0f) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c].empty()) continue;
            items.push_back(text_at(rows[r][c], xs[c], top - gap * static_cast<float>(r), 16.0f, size));
        }
    }
}

std::vector<std::vector<std::string>> figures(int rows, int columns, int seed = 0) {
    std::vector<std::vector<std::string>> grid;
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < columns; ++c) row.push_back(std::to_string(seed + r * 10 + c) + ".5");
        grid.push_back(row);
    }
    return grid;
}

TEST(HeuristicPhrases, GapsAndSizesDecideJoining) {
    struct Case {
        float gap;        // as a multiple of the size
        float next_size;  // of the second item
        std::vector<std::string> texts;
    };
    for (const auto& c : {Case{0.1f, 10, {"ab"}}, Case{0.2f, 10, {"a b"}}, Case{0.8f, 10, {"a", "b"}},
                          Case{0.1f, 12.5f, {"a", "b"}}}) {
        std::vector<TextItem> items{text_at("a", 100, 500, 10, 10), text_at("b", 110 + c.gap * 10, 500, 10, c.next_size)};
        auto phrases = build_phrases(items);
        std::vector<std::string> texts;
        for (const auto& p : phrases.phrases) texts.push_back(p.text);
        EXPECT_EQ(texts, c.texts) << c.gap << " " << c.next_size;
    }
    // Lines go from the top down; a joined phrase reaches to its last item.
    std::vector<TextItem> items{text_at("low", 100, 300, 20), text_at("x", 100, 500, 10), text_at("y", 111, 502, 10)};
    auto phrases = build_phrases(items);
    ASSERT_EQ(phrases.phrases.size(), 2u);
    EXPECT_EQ(phrases.phrases[0].text, "xy");
    EXPECT_EQ(phrases.phrases[0].width, 21.0f);
    auto members = phrases.items_of(0);
    EXPECT_EQ(std::vector<std::size_t>(members.begin(), members.end()), (std::vector<std::size_t>{1, 2}));
    // Items of a line join left to right whatever their input order; the
    // phrase under it keeps its own item.
    std::vector<TextItem> shuffled{text_at("y", 111, 502, 10), text_at("low", 100, 300, 20), text_at("x", 100, 500, 10)};
    phrases = build_phrases(shuffled);
    ASSERT_EQ(phrases.phrases.size(), 2u);
    EXPECT_EQ(phrases.phrases[0].text, "xy");
    members = phrases.items_of(0);
    EXPECT_EQ(std::vector<std::size_t>(members.begin(), members.end()), (std::vector<std::size_t>{2, 0}));
    members = phrases.items_of(1);
    EXPECT_EQ(std::vector<std::size_t>(members.begin(), members.end()), (std::vector<std::size_t>{1}));
}

TEST(HeuristicPhrases, WideAmountRowsSplitIntoFigures) {
    auto split = [](const std::string& text) {
        TextItem run = text_at(text, 100, 500, 300, 10);
        return split_amount_rows({run});
    };
    auto pieces = split("$ 1,200 $ 3,400 (500)");
    ASSERT_EQ(pieces.phrases.size(), 3u);
    EXPECT_EQ(pieces.phrases[0].text, "$ 1,200");
    EXPECT_EQ(pieces.phrases[1].text, "$ 3,400");
    EXPECT_EQ(pieces.phrases[2].text, "(500)");
    EXPECT_EQ(pieces.phrases[1].x, 250.0f);
    EXPECT_EQ(pieces.phrases[1].width, 90.0f);
    EXPECT_EQ(pieces.origin, (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_EQ(split("$ 1,200 total (500)").phrases.size(), 1u);
    EXPECT_EQ(split("1,200 (500)").phrases.size(), 1u);
    EXPECT_EQ(split("$ 1,200 $").phrases.size(), 1u);

    // Phrases before, between and after split runs keep their order and origin.
    auto mixed = split_amount_rows({text_at("Total", 10, 500, 30), text_at("1 2 3", 100, 500, 300),
                                    text_at("Net", 10, 480, 30), text_at("4 5 6", 100, 480, 300)});
    std::vector<std::string> texts;
    for (const auto& phrase : mixed.phrases) texts.push_back(phrase.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Total", "1", "2", "3", "Net", "4", "5", "6"}));
    EXPECT_EQ(mixed.origin, (std::vector<std::size_t>{0, 1, 1, 1, 2, 3, 3, 3}));
}

TEST(DetectHeuristicTables, FiveItemsGiveNothing) {
    std::vector<TextItem> items;
    add_rows(items, figures(1, 5), {100, 200, 300, 400, 500}, 500, 8);
    EXPECT_TRUE(detect_heuristic_tables(items, false, kBody).empty());
}

TEST(DetectHeuristicTables, SmallPrintBandsFromTheBottomUp) {
    std::vector<TextItem> items;
    add_rows(items, figures(5, 3, 0), {100, 200, 300}, 600, 8);
    add_rows(items, figures(5, 3, 500), {100, 200, 300}, 452, 8);  // 100 below the upper table's last row
    auto tables = detect_heuristic_tables(items, false, kBody);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].rows.front(), 452.0f);
    EXPECT_EQ(tables[1].rows.front(), 600.0f);
    // Indices are ascending positions in the items.
    EXPECT_TRUE(std::is_sorted(tables[0].item_indices.begin(), tables[0].item_indices.end()));
    EXPECT_EQ(tables[1].item_indices.front(), 0u);
}

TEST(DetectHeuristicTables, SplitRunMapsBackToItsItemOnce) {
    // The last row is one wide run of amounts; its three pieces fall into
    // the three columns, and all of them map back to the one run item.
    std::vector<TextItem> items;
    add_rows(items, figures(5, 3), {100, 200, 300}, 600, 8);
    items.push_back(text_at("$ 12 $ 34 (5)", 75, 540, 300, 8));
    auto tables = detect_heuristic_tables(items, false, kBody);
    ASSERT_EQ(tables.size(), 1u);
    const auto& t = tables[0];
    EXPECT_EQ(t.cells.back(), (std::vector<std::string>{"$ 12", "$ 34", "(5)"}));
    EXPECT_EQ(t.item_indices.size(), items.size());
    EXPECT_TRUE(std::adjacent_find(t.item_indices.begin(), t.item_indices.end(),
                                   [](std::size_t a, std::size_t b) { return a >= b; }) == t.item_indices.end());
}

TEST(DetectHeuristicTables, HeaderRowFromLargerTextAbove) {
    struct Case {
        std::vector<std::string> header;
        bool gained;
    };
    for (const auto& c : {Case{{"Name", "Price", "Qty"}, true}, Case{{"Name", "", ""}, false}}) {
        std::vector<TextItem> items;
        add_rows(items, figures(6, 3), {100, 200, 300}, 600, 8);
        add_rows(items, {c.header}, {100, 200, 300}, 615, 10);
        auto tables = detect_heuristic_tables(items, false, kBody);
        ASSERT_EQ(tables.size(), 1u);
        const auto& t = tables[0];
        EXPECT_EQ(t.rows.front(), c.gained ? 615.0f : 600.0f);
        if (c.gained) {
            EXPECT_EQ(t.cells[0], (std::vector<std::string>{"Name", "Price", "Qty"}));
            EXPECT_EQ(t.item_indices.size(), 21u);
        }
    }
}

TEST(DetectHeuristicTables, LabelColumnFromSmallPrintToTheLeft) {
    // Two columns of figures at x 200 and 300, labels at x 50 on `labelled`
    // of the six rows. The labels sit too far left (more than the column
    // tolerance) to join the grid.
    for (auto [labelled, gained] : {std::pair{6, true}, std::pair{1, false}}) {
        std::vector<TextItem> items;
        add_rows(items, figures(6, 2), {250, 350}, 600, 8);
        for (int r = 0; r < labelled; ++r) items.push_back(text_at("Line " + std::to_string(r), 50, 600 - 12.0f * static_cast<float>(r), 30, 8));
        auto tables = detect_heuristic_tables(items, false, kBody);
        ASSERT_EQ(tables.size(), 1u) << labelled;
        EXPECT_EQ(tables[0].columns.size(), gained ? 3u : 2u) << labelled;
        if (gained) {
            EXPECT_EQ(tables[0].cells[0][0], "Line 0");
            EXPECT_EQ(tables[0].columns.front(), 50.0f);
        }
    }
}

TEST(DetectHeuristicTables, BodySizeRegionsNeedThreeAlignedLines) {
    auto page = [](int lines) {
        std::vector<TextItem> items;
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < lines; ++r) rows.push_back({"Part " + std::to_string(r), std::to_string(r * 3 + 1), "A" + std::to_string(r)});
        add_rows(items, rows, {100, 250, 400}, 600, 10, 14);
        return items;
    };
    auto tables = detect_heuristic_tables(page(6), false, kBody);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cells.size(), 6u);
    // The same text on a page of several text columns is never tried.
    EXPECT_TRUE(detect_heuristic_tables(page(6), true, kBody).empty());
    // Two lines never form a region (and six pieces are the minimum).
    EXPECT_TRUE(detect_heuristic_tables(page(2), false, kBody).empty());
}

TEST(CountSentenceCells, LongCellsEndingLikeSentences) {
    CellGrid rows{{"This is a sentence of some length.", "Short.", "Twenty-one bytes here!"},
                  {"  Exactly twenty bytes. ", "A question that is long?", "A heading that is long:"},
                  {"No end mark at all in this cell", ""}};
    // "Exactly twenty bytes." is 21 bytes once trimmed.
    EXPECT_EQ(count_sentence_cells(rows), 5u);
    EXPECT_EQ(count_sentence_cells({}), 0u);
}

}  // namespace
}  // namespace folioscope

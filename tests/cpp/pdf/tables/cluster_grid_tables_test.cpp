#include "tables/cluster_grid_tables.hpp"

#include <gtest/gtest.h>

#include "cascade_builders.hpp"

namespace folioscope {
namespace {

using cascade_test::Page;
using cascade_test::region_of;
using testing_pages::word;

TEST(RegularGridPositions, WideGapsAreFilledEvenly) {
    struct Case {
        std::vector<float> in;
        std::vector<float> out;
    };
    const Case cases[] = {
        {{0, 20, 40, 100, 120}, {0, 20, 40, 60, 80, 100, 120}},
        {{0, 20, 40, 70, 90}, {0, 20, 40, 70, 90}},                      // 30 is 1.5 medians: kept
        {{0, 20, 40, 90, 110}, {0, 20, 40, 90 - 100.0f / 3, 90 - 50.0f / 3, 90, 110}},  // 50 / 20 = 2.5: k 3
        {{5}, {5}},
    };
    for (const auto& test : cases) {
        const auto got = regular_grid_positions(test.in);
        ASSERT_EQ(got.size(), test.out.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], test.out[i], 1e-4f);
    }
    // A gap of a million medians adds no positions.
    EXPECT_EQ(regular_grid_positions(std::vector<float>{0, 10, 20, 30, 3e7f}).size(), 5u);
}

std::vector<std::pair<std::string, float>> pieces_of(const std::string& text, float x, float width) {
    const std::vector<float> positions = {100, 150, 200, 250, 300};
    std::vector<std::pair<std::string, float>> out;
    for (const auto& piece : split_numeric_words(word(text, x, 500, width), positions)) out.emplace_back(piece.text, piece.x);
    return out;
}

TEST(SplitNumericWords, LeadingNumbersGoToConsecutivePositions) {
    using P = std::vector<std::pair<std::string, float>>;
    EXPECT_EQ(pieces_of("12 34 56", 151, 60), (P{{"12", 150}, {"34", 200}, {"56", 250}}));
    EXPECT_EQ(pieces_of("12 34 56", 148, 60), (P{{"12", 150}, {"34", 200}, {"56", 250}}));  // within 2 left
    EXPECT_EQ(pieces_of("12 kg", 151, 40), (P{{"12", 150}, {"kg", 150}}));
    EXPECT_EQ(pieces_of("Total 12", 151, 40), (P{{"Total 12", 151}}));
    EXPECT_EQ(pieces_of("12", 151, 40), (P{{"12", 151}}));
    // Past the last position the estimate snaps back to the last position at
    // or left of it: x 251, width 30 (10 per word): word 2 at 276 -> 250.
    EXPECT_EQ(pieces_of("1 2 3", 251, 30), (P{{"1", 250}, {"2", 300}, {"3", 250}}));
    EXPECT_EQ(pieces_of("1 2 3", 20, 30), (P{{"1", 100}, {"2", 150}, {"3", 200}}));
}

// A cluster of boxes with left edges at `xs` (one 40-high box each, from y
// 440) and its box.
RectArea cluster_at(const std::vector<float>& xs, float last_width = 50.0f) {
    RectArea area;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        area.rects.push_back({xs[i], 440.0f, i + 1 == xs.size() ? last_width : 50.0f, 70.0f});
    }
    area.left = xs.front();
    area.right = xs.back() + last_width;
    area.bottom = 440.0f;
    area.top = 510.0f;
    return area;
}

// Three rows of texts at the given x positions (y 500, 480, 460).
std::vector<TextItem> grid_texts(const std::vector<float>& xs) {
    std::vector<TextItem> items;
    for (int r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < xs.size(); ++c) {
            items.push_back(word("v" + std::to_string(r) + std::to_string(c), xs[c] + 3.0f,
                                 500.0f - 20.0f * static_cast<float>(r), 20));
        }
    }
    return items;
}

struct GridRun {
    CascadeRecords records;
    ConsumedItems consumed;
};

GridRun run_grid(const std::vector<RectArea>& clusters, std::vector<TextItem> items) {
    Page page;
    page.items = items;
    GridRun run;
    const LayoutRegion region = region_of(std::move(items));
    const PageCascadeInput input = page.input();
    for (const auto& cluster : clusters) grid_table_from_cluster(cluster, region, input, run.records, run.consumed);
    return run;
}

TEST(ClusterGridTables, FiveDistinctLeftEdgesMakeAGrid) {
    const std::vector<float> five = {100, 150, 200, 250, 300};
    GridRun filed = run_grid({cluster_at(five)}, grid_texts(five));
    ASSERT_EQ(filed.records.tables_by_page[1].size(), 1u);
    EXPECT_EQ(filed.consumed.size(), 15u);
    EXPECT_EQ(filed.records.table_item_indices.size(), 15u);
    EXPECT_FLOAT_EQ(filed.records.tables_by_page[1][0].top, 500.0f);

    const std::vector<float> four = {100, 150, 200, 250};
    EXPECT_TRUE(run_grid({cluster_at(four)}, grid_texts(five)).records.tables_by_page.empty());
    // Edges 2.0 apart count once, 2.1 apart twice.
    std::vector<float> close = {100, 102, 150, 200, 250};
    EXPECT_TRUE(run_grid({cluster_at(close)}, grid_texts({95, 150, 200, 250, 300})).records.tables_by_page.empty());
    close[1] = 102.1f;
    EXPECT_FALSE(run_grid({cluster_at(close)}, grid_texts({94, 102.1f, 150, 200, 250})).records.tables_by_page.empty());
    // Rows of four filled cells: nothing filed, nothing consumed.
    GridRun sparse = run_grid({cluster_at(five)}, grid_texts({100, 150, 200, 250}));
    EXPECT_TRUE(sparse.records.tables_by_page.empty());
    EXPECT_TRUE(sparse.consumed.empty());
}

TEST(ClusterGridTables, FarPiecesAreDroppedAndTildesCut) {
    const std::vector<float> five = {100, 150, 200, 250, 300};
    auto items = grid_texts(five);
    items[4].text = "Total ~~~ 12";
    items.push_back(word("faraway", 380, 500, 20));  // limit 300 + 1.5 x 50 = 375
    GridRun run = run_grid({cluster_at(five, 100.0f)}, items);
    ASSERT_EQ(run.records.tables_by_page[1].size(), 1u);
    const std::string markdown = table_record_markdown(run.records.tables_by_page[1][0].record);
    EXPECT_NE(markdown.find("Total"), std::string::npos) << markdown;
    EXPECT_EQ(markdown.find("~~~"), std::string::npos) << markdown;
    EXPECT_EQ(markdown.find("faraway"), std::string::npos) << markdown;
    // It was a cluster item, so it is consumed, but no table took it.
    EXPECT_TRUE(run.consumed.contains(15));
    EXPECT_FALSE(run.records.table_item_indices.contains(15));
}

TEST(ClusterGridTables, OverlappingClustersFileOneTable) {
    const std::vector<float> five = {100, 150, 200, 250, 300};
    GridRun run = run_grid({cluster_at(five), cluster_at(five)}, grid_texts(five));
    EXPECT_EQ(run.records.tables_by_page[1].size(), 1u);
}

TEST(ClusterGridTables, BandItemsLeaveTheRestPassEvenWithoutATable) {
    const std::vector<float> five = {100, 150, 200, 250, 300};
    std::vector<TextItem> items;
    for (int i = 0; i < 5; ++i) items.push_back(word("b" + std::to_string(i), 100.0f + 60.0f * static_cast<float>(i), 480, 20));
    items.push_back(word("below", 100, 300, 20));
    Page page;
    page.items = items;
    const LayoutRegion region = region_of(items);
    CascadeRecords records;
    ConsumedItems consumed;
    band_heuristic_pass(cluster_at(five), region, page.input(), records, consumed);
    EXPECT_TRUE(records.tables_by_page.empty());
    EXPECT_EQ(consumed.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(consumed.contains(i)) << i;
}

// Six rows of three small-print figures at y 300 down: one alignment table.
std::vector<TextItem> small_print_figures() {
    std::vector<TextItem> items;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 3; ++c) {
            TextItem item = word(std::to_string(r * 10 + c) + ".5", 100 + 100.0f * static_cast<float>(c),
                                 300 - 12.0f * static_cast<float>(r), 16);
            item.font_size = item.height = 8.0f;
            items.push_back(item);
        }
    }
    return items;
}

TEST(TablelessRegionPasses, RestPassAfterFailedGridsAndHeuristicPassAfterAGrid) {
    const std::vector<float> five = {100, 150, 200, 250, 300};
    struct Case {
        const char* name;
        std::vector<float> cluster_edges;
        std::size_t tables;
    };
    // A cluster of four edges gives no grid, and its band (y 425 to 525)
    // holds no item: the rest pass runs over all items and finds the
    // figures. With five edges the grid is filed, and the alignment pass
    // over the items outside it still finds the figures.
    for (const Case& test : {Case{"failed_grid", {100, 150, 200, 250}, 1u}, Case{"grid_filed", five, 2u}}) {
        std::vector<TextItem> items = small_print_figures();
        const bool with_grid_items = test.tables == 2;
        if (with_grid_items) {
            for (auto& item : grid_texts(five)) items.push_back(item);
        }
        Page page;
        page.items = items;
        const LayoutRegion region = region_of(items);
        CascadeRecords records;
        ConsumedItems consumed;
        const std::vector<RectArea> clusters = {cluster_at(test.cluster_edges)};
        run_tableless_region_passes(region, clusters, page.input(), records, consumed);
        EXPECT_EQ(records.tables_by_page[1].size(), test.tables) << test.name;
        for (std::size_t i = 0; i < 18; ++i) EXPECT_TRUE(records.table_item_indices.contains(i)) << test.name << i;
    }
}

}  // namespace
}  // namespace folioscope

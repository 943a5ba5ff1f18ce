/*
 * Checks that tables found by text alignment in one region of a page are filed under that page and
 * that their items are marked as taken by document index. Indices pass through two maps, region to
 * page and page to document, and the tests use shifted values so that a skipped step shows.
 */
#include "tables/page_heuristic_tables.hpp"

#include <gtest/gtest.h>

#include <numeric>

#include "pdf_support/rect_test_builders.hpp"
#include "tables/detect_heuristic_tables.hpp"
#include "tables/table_markdown.hpp"

namespace folioscope {
namespace {

using testing::text_at;

// Six rows of three small-print figures: one alignment table.
std::vector<TextItem> small_print_table() {
    std::vector<TextItem> items;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 3; ++c) {
            items.push_back(text_at(std::to_string(r * 10 + c) + ".5", 100 + 100.0f * static_cast<float>(c), 600 - 12.0f * static_cast<float>(r), 16, 8));
        }
    }
    return items;
}

struct Page {
    TableItemIndices taken;
    FiledTablesByPage tables;
    std::vector<std::size_t> item_map;
    std::vector<std::size_t> documents;

    // The context writes its results into this object's taken and tables, so the Page must outlive
    // it. Here the page number is 3 and the body size 10.
    PageHeuristicContext context() { return {10.0f, item_map, documents, taken, tables, 3}; }
};

TEST(PageHeuristicTables, FilesTablesAndTranslatesIndices) {
    auto items = small_print_table();
    const std::size_t n = items.size();
    Page page;
    // Region index k is page index k + 1; page index p is document index
    // 1000 + p; the region list covers every item but the last one's page
    // entry is missing, so that item is skipped.
    page.item_map.resize(n);
    // The last region item maps to page index n, one past the end of documents, which has entries
    // 0 to n - 1.
    std::iota(page.item_map.begin(), page.item_map.end(), 1);
    page.documents.resize(n);
    std::iota(page.documents.begin(), page.documents.end(), 1000);
    std::vector<std::size_t> region_indices(n);
    std::iota(region_indices.begin(), region_indices.end(), 0);
    auto context = page.context();
    detect_page_heuristic_tables(context, items, region_indices);

    auto expected = detect_heuristic_tables(items, false, 10.0f);
    ASSERT_EQ(expected.size(), 1u);
    ASSERT_EQ(page.tables.size(), 1u);
    ASSERT_EQ(page.tables[3].size(), 1u);
    EXPECT_EQ(page.tables[3][0].top, 600.0f);
    EXPECT_EQ(table_record_markdown(page.tables[3][0].record), format_table_markdown(expected[0]));
    // With 18 items, 17 are taken: 1001 to 1017. 1000 is absent because no region item maps to
    // page index 0.
    EXPECT_EQ(page.taken.size(), n - 1);
    EXPECT_TRUE(page.taken.contains(1001));
    EXPECT_FALSE(page.taken.contains(1000));
    EXPECT_FALSE(page.taken.contains(1000 + n));
}

TEST(PageHeuristicTables, FiveItemsFileNothing) {
    auto items = small_print_table();
    // Keeps the first row and two figures of the second, too little for a table.
    items.resize(5);
    Page page;
    std::vector<std::size_t> region_indices{0, 1, 2, 3, 4};
    auto context = page.context();
    detect_page_heuristic_tables(context, items, region_indices);
    EXPECT_TRUE(page.tables.empty());
    EXPECT_TRUE(page.taken.empty());
}

}  // namespace
}  // namespace folioscope

/*
 * Checks tables taken from a document's structure tree. collect_struct_tables turns tree nodes
 * into rows of cells that hold marked-content ids (MCIDs) with page numbers, and
 * detect_struct_tables then matches those ids with the text items of one page. The first tests
 * cover position alignment and the tree walk. The later ones build a tagged page directly, skip
 * the tree, and look at coverage, layout and the search for an untagged header line above the
 * table.
 */
#include "tables/struct_tables.hpp"
#include "structure/struct_table_collectors.hpp"

#include <gtest/gtest.h>

#include "pdf_support/page_builders.hpp"

namespace folioscope {
namespace {

using testing_pages::word;

StructNode node(StructRole role, std::vector<StructNode> children = {}, std::vector<MarkedContentRef> refs = {}) {
    StructNode built;
    built.role = role;
    built.children = std::move(children);
    built.mcids = std::move(refs);
    return built;
}

MarkedContentRef ref(std::int64_t mcid, std::uint32_t page_object) {
    return MarkedContentRef{mcid, PageObjectId{page_object, 0}};
}

TEST(StructTables, AlignPositions) {
    auto align = [](std::vector<float> values, std::vector<float> positions) {
        return align_positions_dp(values, positions);
    };
    EXPECT_EQ(align({10, 110}, {0, 100, 200}), (std::vector<std::size_t>{0, 1}));
    // Values take different positions in rising order at the least total distance: 150 to 100 and
    // 160 to 200 cost 90, while starting at 0 costs at least 190.
    EXPECT_EQ(align({150, 160}, {0, 100, 200}), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(align({50}, {0, 100}), (std::vector<std::size_t>{1}));  // equal cost: the later position
    // With more values than positions the result has one entry per position, so it can be shorter
    // than the input.
    EXPECT_EQ(align({1, 2, 3}, {0, 100}), (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(align({}, {0}).empty());
    EXPECT_TRUE(align({1}, {}).empty());
}

TEST(StructTables, RowsAndCellsFromTheTree) {
    // Page objects 10 and 20 are pages 1 and 2. Object 99, used below, is not in the map, so a
    // reference to it has no page.
    const PageMap pages = {{PageObjectId{10, 0}, 1}, {PageObjectId{20, 0}, 2}};
    // The outer table should yield three rows: one from the head and two from the body, the last
    // without cells. The paragraph inside a row, the nested table and the caption must add nothing
    // to them.
    const StructNode table = node(
        StructRole::Table,
        {node(StructRole::THead, {node(StructRole::TR, {node(StructRole::TH, {}, {ref(1, 10)}),
                                                        node(StructRole::TH, {}, {ref(2, 10)})})}),
         node(StructRole::TBody,
              {node(StructRole::TR,
                    {node(StructRole::TD, {node(StructRole::Span, {node(StructRole::Span, {}, {ref(4, 20)})}, {ref(3, 10)})},
                          {ref(5, 10), ref(6, 99), MarkedContentRef{7, std::nullopt}}),
                     node(StructRole::P, {}, {ref(8, 10)})}),
               node(StructRole::TR)}),
         node(StructRole::Table, {node(StructRole::TR, {node(StructRole::TD, {}, {ref(9, 10)})})}),
         node(StructRole::Caption, {}, {ref(11, 10)})});
    std::vector<StructTable> tables;
    const std::vector<StructNode> tree = {
        node(StructRole::Document, {node(StructRole::Sect, {table}), node(StructRole::Figure)}),
        node(StructRole::Table, {node(StructRole::TR, {node(StructRole::TD, {}, {ref(12, 10)})})}),  // one row
        node(StructRole::Table, {node(StructRole::TR), node(StructRole::TR)}),  // no cell
    };
    collect_struct_tables(tree, pages, tables);
    // Only the table under the section remains. The nested table and the second top-level one have
    // a single row, and the third has rows but no cell.
    ASSERT_EQ(tables.size(), 1u);
    const auto& rows = tables[0].rows;
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[0].size(), 2u);
    EXPECT_TRUE(rows[0][0].is_header);
    ASSERT_EQ(rows[1].size(), 1u);
    EXPECT_FALSE(rows[1][0].is_header);
    // Own references first, then the descendants depth first.
    EXPECT_EQ(rows[1][0].mcids, (std::vector<CellMcid>{{5, 1}, {3, 1}, {4, 2}}));
    // A row without cells is kept, so the rows after it would not move up.
    EXPECT_TRUE(rows[2].empty());
}

// A tagged table laid out on a grid: column c at x 100 + 100 c, row r at
// y 600 - 20 r. Each non-empty text becomes an item whose MCID its cell names.
struct TaggedPage {
    std::vector<TextItem> items;
    StructTable table;
};

// MCIDs count every cell from 1, row by row, including the empty ones. An empty cell therefore
// names an id that no item carries, which is how the tests make unmatched cells.
TaggedPage tagged_page(const std::vector<std::vector<std::string>>& grid, bool headers = false) {
    TaggedPage page;
    std::int64_t mcid = 0;
    for (std::size_t r = 0; r < grid.size(); ++r) {
        StructRow row;
        for (std::size_t c = 0; c < grid[r].size(); ++c) {
            StructCell cell;
            cell.is_header = headers && r == 0;
            cell.mcids.push_back({++mcid, 1});
            if (!grid[r][c].empty()) {
                page.items.push_back(word(grid[r][c], 100.0f + 100.0f * static_cast<float>(c),
                                          600.0f - 20.0f * static_cast<float>(r), 40));
                page.items.back().mcid = mcid;
            }
            row.push_back(std::move(cell));
        }
        page.table.rows.push_back(std::move(row));
    }
    return page;
}

std::vector<DetectedTable> detect(const TaggedPage& page, std::uint32_t number = 1) {
    // The span only points at the table inside page, so it is valid just for the length of this
    // call.
    return detect_struct_tables(page.items, std::span(&page.table, 1), number);
}

TEST(StructTables, SelectionAndCoverage) {
    const auto page = tagged_page({{"a", "b"}, {"c", "d"}});
    EXPECT_EQ(detect(page).size(), 1u);
    EXPECT_TRUE(detect(page, 2).empty());
    EXPECT_TRUE(detect(tagged_page({{"a"}, {"b"}})).empty());  // one column
    EXPECT_TRUE(detect(tagged_page({{"a", "b"}})).empty());    // one row
    // 10 cells: 2 matched is too few, 3 are enough.
    EXPECT_TRUE(detect(tagged_page({{"a", "", "", "", ""}, {"b", "", "", "", ""}})).empty());
    EXPECT_EQ(detect(tagged_page({{"a", "", "", "", ""}, {"b", "c", "", "", ""}})).size(), 1u);
}

TEST(StructTables, TableAcrossTwoPagesIsJudgedPerPage) {
    auto page = tagged_page({{"a", "b"}, {"c", "d"}, {"e", "f"}});
    // The cell references and the items must move together. Items 4 and 5 are "e" and "f", because
    // no cell of this grid is empty.
    for (auto& cell : page.table.rows[2]) cell.mcids.front().page = 2;
    page.items[4].page = page.items[5].page = 2;
    const auto first = detect(page, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].cells, (CellGrid{{"a", "b"}, {"c", "d"}}));
    EXPECT_TRUE(detect(page, 2).empty());  // one row on page 2
}

TEST(StructTables, TaggedLayout) {
    auto page = tagged_page({{"Name", "Qty"}, {"", ""}, {"Bolt", "12"}});
    // A second line in the cell "Bolt", below the first, and one above it.
    page.items.push_back(word("M6", 100, 550, 20));
    // 5 is the id of "Bolt": with two cells per row, the third row starts at 2 * 2 + 1.
    page.items.back().mcid = 5;
    page.items.push_back(word("steel", 100, 570, 20));
    page.items.back().mcid = 5;
    const auto tables = detect(page);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cells, (CellGrid{{"Name", "Qty"}, {"", ""}, {"steel Bolt M6", "12"}}));
    // A row's position is that of its highest item, so the third row has 570 from "steel" and not
    // 560 from "Bolt". The row without items has 0.
    EXPECT_EQ(tables[0].rows, (std::vector<float>{600, 0, 570}));
    EXPECT_EQ(tables[0].columns, (std::vector<float>{100, 200}));
    EXPECT_EQ(tables[0].item_indices, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}

// Three columns without TH cells; the first row found items in two cells.
TaggedPage headerless_table() { return tagged_page({{"a1", "", "c1"}, {"a2", "b2", "c2"}, {"a3", "b3", "c3"}}); }

// Sets no MCID, unlike tagged_page, so no cell claims these words and they can only enter the
// table through the header search.
void add_line(TaggedPage& page, float y, std::vector<std::pair<std::string, float>> words) {
    for (auto& [text, x] : words) page.items.push_back(word(text, x, y, 30));
}

TEST(StructTables, UntaggedHeaderLineAboveTheTable) {
    auto page = headerless_table();
    add_line(page, 620, {{"Alpha", 104}, {"Beta", 196}, {"Gamma", 310}});
    add_line(page, 640, {{"Upper", 100}, {"Part", 200}});
    add_line(page, 670, {{"Too", 100}, {"far", 200}});  // 30 above the last accepted
    auto tables = detect(page);
    ASSERT_EQ(tables.size(), 1u);
    // Words go to the nearest column, 104 to 100, 196 to 200 and 310 to 300, and the lines of one
    // column are joined from the top down.
    EXPECT_EQ(tables[0].cells[0], (std::vector<std::string>{"Upper Alpha", "Part Beta", "Gamma"}));
    EXPECT_EQ(tables[0].cells[1], (std::vector<std::string>{"a1", "", "c1"}));
    EXPECT_FLOAT_EQ(tables[0].rows[0], 640.0f);
    EXPECT_EQ(tables[0].columns, (std::vector<float>{100, 200, 300}));
    // The table's own 8 items, since one of its 9 cells is empty, plus 3 and 2 from the accepted
    // lines. The two words at y 670 stay outside.
    EXPECT_EQ(tables[0].item_indices.size(), 13u);

    // Complete rows, TH cells or two columns: no header search.
    auto complete = tagged_page({{"a1", "b1", "c1"}, {"a2", "b2", "c2"}});
    add_line(complete, 620, {{"Alpha", 104}, {"Beta", 196}, {"Gamma", 310}});
    EXPECT_EQ(detect(complete)[0].cells.size(), 2u);
    auto with_th = tagged_page({{"a1", "", "c1"}, {"a2", "b2", "c2"}}, true);
    add_line(with_th, 620, {{"Alpha", 104}, {"Beta", 196}, {"Gamma", 310}});
    EXPECT_EQ(detect(with_th)[0].cells.size(), 2u);
}

TEST(StructTables, HeaderLineLimits) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, std::vector<std::pair<std::string, float>>>> lines;
        // The table has 3 rows of its own, the first at y 600, so 4 means that a header row was
        // added and 3 that it was refused.
        std::size_t rows;
    };
    // A crowded line within reach spoils the whole header, even when the line below it already
    // fills all columns. The same kind of line in fourth place does no harm, because the search
    // has ended after three, which together reach every column.
    const std::vector<Case> cases = {
        {"40 above, nothing nearer", {{640, {{"A", 100}, {"B", 200}, {"C", 300}}}}, 3},
        {"too many items", {{620, {{"A", 100}, {"B", 200}, {"C", 300}, {"D", 330}}}}, 3},
        {"too many items on a later line",
         {{620, {{"A", 100}, {"B", 200}, {"C", 300}}}, {640, {{"A", 100}, {"B", 150}, {"C", 200}, {"D", 300}}}},
         3},
        {"one column reached", {{620, {{"A", 100}}}}, 3},
        {"two of three columns", {{620, {{"A", 100}, {"B", 200}}}}, 3},
        {"fourth line never taken",
         {{620, {{"A", 100}, {"B", 200}}}, {640, {{"C", 300}}}, {660, {{"D", 100}}},
          {680, {{"E", 100}, {"F", 200}, {"G", 300}, {"H", 330}}}},
         4},
        {"second line 30 above the first",
         {{620, {{"A", 100}, {"B", 200}}}, {650, {{"C", 300}}}},
         3},
        {"text to the far right", {{620, {{"A", 100}, {"B", 200}, {"C", 421}}}}, 3},
    };
    for (const auto& c : cases) {
        auto page = headerless_table();
        for (const auto& [y, words] : c.lines) add_line(page, y, words);
        const auto tables = detect(page);
        ASSERT_EQ(tables.size(), 1u) << c.name;
        EXPECT_EQ(tables[0].cells.size(), c.rows) << c.name;
    }
}

TEST(StructTables, WideTablesNeedAllButOneColumn) {
    for (const std::size_t columns : {6u, 4u}) {
        std::vector<std::vector<std::string>> grid(3, std::vector<std::string>(columns, "x"));
        // The gap in the first row is needed, since a complete first row would stop the header
        // search before the column count mattered.
        grid[0][1] = "";
        auto page = tagged_page(grid);
        std::vector<std::pair<std::string, float>> words;
        // Leaves out the last column: 5 of 6 reached is enough for a header, 3 of 4 is not.
        for (std::size_t c = 0; c + 1 < columns; ++c) words.push_back({"H", 100.0f + 100.0f * static_cast<float>(c)});
        add_line(page, 620, words);
        const auto tables = detect(page);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].cells.size(), columns == 6 ? 4u : 3u) << columns;
    }
}

TEST(StructTables, HostileShapesAreRefused) {
    // A row wider than any real table is not padded out.
    TaggedPage page = tagged_page({{"a", "b"}, {"c", "d"}});
    // Padding the other row to match would make 200,000 cells from four texts.
    page.table.rows[1].resize(100000);
    EXPECT_TRUE(detect(page).empty());
    // Deep nesting is walked without recursion.
    StructNode deep = node(StructRole::TD, {}, {ref(1, 10)});
    // Each round moves the chain into a new parent. Passing it through the child list of node()
    // would copy it, because the elements of an initializer list cannot be moved from.
    for (int i = 0; i < 100000; ++i) {
        StructNode parent = node(StructRole::Span);
        parent.children.push_back(std::move(deep));
        deep = std::move(parent);
    }
    std::vector<CellMcid> mcids;
    collect_cell_mcids(deep, PageMap{{PageObjectId{10, 0}, 1}}, mcids);
    // The one reference sits on the innermost node, so finding it proves that the walk reached the
    // bottom.
    EXPECT_EQ(mcids.size(), 1u);
    // Tear the chain down iteratively too.
    while (!deep.children.empty()) {
        // The child is moved to a local first, because assigning to deep releases the vector that
        // held it. Destroying the whole chain at once would nest one destructor call per level.
        StructNode child = std::move(deep.children.front());
        deep = std::move(child);
    }
}

}  // namespace
}  // namespace folioscope

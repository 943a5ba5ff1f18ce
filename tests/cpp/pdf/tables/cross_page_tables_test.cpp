/*
 * Runs a table of small documents through continue_cross_page_tables and compares the Markdown
 * left on each page. Tables join when neighbouring pages are both table-only, hold one pipe table
 * each and agree in column count; the joined table stays on the first page. Each case builds its
 * own page map, which the call changes in place before it is rendered.
 */
#include "tables/cross_page_tables.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace folioscope {
namespace {

TableRecord pipe_table(std::vector<std::vector<std::string>> rows, std::vector<std::string> footnotes = {}) {
    // The first member stays empty for a pipe table; the contents listings below fill it and leave
    // the second empty.
    return {{}, {{std::move(rows), std::move(footnotes)}}};
}

TEST(CrossPageTables, RunsOfTableOnlyPagesJoin) {
    using Cells = std::vector<std::string>;
    const Cells h = {"Name", "Qty"};
    struct Case {
        const char* name;
        std::map<std::uint32_t, std::vector<TableRecord>> pages;  // page -> its tables
        // A page left out breaks the run: with {1, 3}, page 2 joins neither neighbour.
        std::unordered_set<std::uint32_t> table_only;
        // A page whose table moved to an earlier one has no entry.
        std::map<std::uint32_t, std::vector<std::string>> expected;  // page -> Markdown of its tables
    };
    const std::string head = "|Name|Qty|\n|---|---|\n";
    const TableRecord a = pipe_table({h, {"a", "1"}});
    const TableRecord b = pipe_table({h, {"b", "2"}});
    const TableRecord c = pipe_table({h, {"c", "3"}});
    // The first row differs from h, so joining must keep both rows.
    const TableRecord b_no_header = pipe_table({{"b", "2"}, {"b2", "4"}});
    const TableRecord a_noted = pipe_table({h, {"a", "1"}}, {"Note: counted"});
    // Dropping the repeated header leaves no rows, yet the footnote must survive, after those of
    // page 1.
    const TableRecord only_header = pipe_table({h}, {"(1) again"});
    const TableRecord three = pipe_table({{"x", "y", "z"}, {"1", "2", "3"}});
    const TableRecord listing_1{"Intro\t1\n", {}};
    const TableRecord listing_2{"Scope\t2\n", {}};
    const Case cases[] = {
        {"repeated_header_dropped", {{1, {a}}, {2, {b}}}, {1, 2}, {{1, {head + "|a|1|\n|b|2|\n"}}}},
        {"first_row_kept_when_not_a_header", {{1, {a}}, {2, {b_no_header}}}, {1, 2},
         {{1, {head + "|a|1|\n|b|2|\n|b2|4|\n"}}}},
        {"column_counts_differ", {{1, {a}}, {2, {three}}}, {1, 2},
         {{1, {head + "|a|1|\n"}}, {2, {"|x|y|z|\n|---|---|---|\n|1|2|3|\n"}}}},
        {"three_pages", {{1, {a}}, {2, {b}}, {3, {c}}}, {1, 2, 3}, {{1, {head + "|a|1|\n|b|2|\n|c|3|\n"}}}},
        {"footnotes_stay_with_their_page", {{1, {a_noted}}, {2, {only_header}}}, {1, 2},
         {{1, {head + "|a|1|\n\nNote: counted\n\n(1) again\n"}}}},
        {"middle_page_has_text", {{1, {a}}, {2, {b}}, {3, {c}}}, {1, 3},
         {{1, {head + "|a|1|\n"}}, {2, {head + "|b|2|\n"}}, {3, {head + "|c|3|\n"}}}},
        {"gap_between_pages", {{4, {a}}, {6, {b}}}, {4, 6}, {{4, {head + "|a|1|\n"}}, {6, {head + "|b|2|\n"}}}},
        {"two_tables_on_a_page", {{1, {a}}, {2, {b, c}}}, {1, 2},
         {{1, {head + "|a|1|\n"}}, {2, {head + "|b|2|\n", head + "|c|3|\n"}}}},
        {"contents_listing", {{1, {listing_1}}, {2, {listing_2}}}, {1, 2}, {{1, {"Intro\t1\n"}}, {2, {"Scope\t2\n"}}}},
    };
    for (const auto& test : cases) {
        FiledTablesByPage tables;
        for (const auto& [page, records] : test.pages) {
            for (const auto& record : records) tables[page].push_back({100.0f, record});
        }
        continue_cross_page_tables(tables, test.table_only);
        std::map<std::uint32_t, std::vector<std::string>> got;
        // A page with an empty list adds no key to got, so it compares equal to an erased page.
        for (const auto& [page, list] : tables) {
            for (const auto& table : list) got[page].push_back(table_record_markdown(table.record));
        }
        EXPECT_EQ(got, test.expected) << test.name;
    }
}

}  // namespace
}  // namespace folioscope

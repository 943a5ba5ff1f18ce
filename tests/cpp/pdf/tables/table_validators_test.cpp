/*
 * Checks the tests on cell grids that tell real tables from contents lists, forms and running
 * prose, and the helper that joins the items of a cell into text. Most tests feed small grids just
 * inside and just outside a threshold, so the numbers of rows and cells in them are part of the
 * test. The last one shows the contents verdict being stored in a new DetectedTable.
 */
#include "tables/table_validators.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace folioscope {
namespace {

struct GridCase {
    const char* name;
    CellGrid grid;
    bool expected;
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes. It stands in the
// namespace of GridCase so that argument lookup finds it.
std::ostream& operator<<(std::ostream& out, const GridCase& c) { return out << c.name; }

class ValidatorTocLike : public testing::TestWithParam<GridCase> {};

TEST_P(ValidatorTocLike, Verdict) { EXPECT_EQ(is_toc_like(GetParam().grid), GetParam().expected); }

// A row with a leader counts when a title comes before the dots and a page reference after them.
// "A-3" and "12, 15, 120" are such references, "iv" and "12,15" are not. Without leaders, numbered
// sections need four rows, each starting with a section number and ending in a page number: the
// same listing cut to three rows is refused.
INSTANTIATE_TEST_SUITE_P(
    Grids, ValidatorTocLike,
    testing::Values(
        GridCase{"no rows", {}, false},
        GridCase{"leader after a title", {{"Introduction", ".......", "12"}, {"Body", "x", "y"}}, true},
        GridCase{"dotted title", {{"Scope ....", "A-3"}, {"a", "b"}, {"c", "d"}}, true},
        GridCase{"leader without page reference", {{"Intro", "....", "iv"}, {"a", "b"}}, false},
        GridCase{"page number alone", {{"Intro", "12"}, {"a", "b"}}, false},
        GridCase{"leader in first cell", {{"....", "Intro", "12"}, {"a", "b"}}, false},
        GridCase{"comma list page reference", {{"Index ....", "12, 15, 120"}}, true},
        GridCase{"comma without space is no reference", {{"Index ....", "12,15"}}, false},
        GridCase{"dot leader entries",
                 {{"Intro ...... 5", "x"}, {"Scope ... 7", "y"}, {"z", "w"}},
                 true},
        GridCase{"numbered sections",
                 {{"1.1 Scope", "3"}, {"1.2 Terms", "4"}, {"2.1 Use", "9"}, {"2.2 More", "11"}},
                 true},
        GridCase{"sections without numbers last", {{"1.1 Scope", "a"}, {"1.2 Terms", "b"}, {"2.1", "c"}, {"2.2", "d"}},
                 false},
        GridCase{"three rows never numbered listing", {{"1.1 Scope", "3"}, {"1.2 Terms", "4"}, {"2.1 Use", "9"}},
                 false}));

// The pair holds the verdict and the share of entries among the non-empty cells. Each grid has
// four filled cells, so one entry gives 1 / 4 = 0.25, which is enough to be flagged. An entry
// needs a space before the dots and a number at its end; a title before them is optional, as "...
// 12" shows.
TEST(ValidatorDotLeaderRatio, EntriesAndThreshold) {
    struct Case {
        const char* text;
        bool entry;
    };
    for (const Case& c : {Case{"Introduction ...... 5", true}, Case{"... 12", true},
                          Case{"Introduction......5", false}, Case{"Intro ....", false},
                          Case{"Intro ... 5a", false}, Case{"Price ... $1,200.50", true}}) {
        const CellGrid grid{{c.text, "a", "b", "c"}};
        EXPECT_FLOAT_EQ(dot_leader_ratio(grid).second, c.entry ? 0.25f : 0.0f) << c.text;
        EXPECT_EQ(dot_leader_ratio(grid).first, c.entry) << c.text;
    }
    // Three non-empty cells are never flagged, whatever the share.
    EXPECT_FALSE(dot_leader_ratio({{"A ... 1", "B ... 2", "C ... 3"}}).first);
    // Blank cells are not counted, so there is nothing to divide by and the share is NaN. Code
    // that uses the share must expect this, since every ordered comparison with NaN is false.
    EXPECT_TRUE(std::isnan(dot_leader_ratio({{"", " "}}).second));
}

// Surrounding spaces, a leading sign and separators are accepted, but a sign without digits, an
// exponent or a percent sign is not.
TEST(ValidatorNumericCell, Cases) {
    for (const char* yes : {"-1,250.5", " 12 ", "+3"}) EXPECT_TRUE(is_numeric_cell(yes)) << yes;
    for (const char* no : {"", "-", "+", "1e5", "12 %"}) EXPECT_FALSE(is_numeric_cell(no)) << no;
}

TEST(ValidatorJoinCellItems, SpacesHyphensAndRaisedMarks) {
    auto item = [](const char* text, float size, float y) {
        TextItem t;
        t.text = text;
        t.font_size = size;
        t.y = y;
        return t;
    };
    struct Case {
        std::vector<TextItem> items;
        const char* expected;
    };
    // Items are joined with a space unless a hyphen or a raised mark binds them. "-11.9" after
    // "15.1" keeps its space, as the dash there is a minus sign between two numbers. A mark of
    // size 6 standing 4 above text of size 10 is raised and sticks to it; 0.5 above is not enough.
    const std::vector<Case> cases = {
        {{item("Hello", 10, 0), item("world", 10, 0)}, "Hello world"},
        {{item("infor-", 10, 0), item("mation", 10, 0)}, "infor-mation"},
        {{item("a", 10, 0), item("-b", 10, 0)}, "a-b"},
        {{item("15.1", 10, 0), item("-11.9", 10, 0)}, "15.1 -11.9"},
        {{item("Total", 10, 100), item("1", 6, 104)}, "Total1"},
        {{item("Total", 10, 100), item("1", 6, 100.5f)}, "Total 1"},
        // The blank item is still the partner of the one after it.
        {{item("Total", 6, 104), item("  ", 10, 100), item("1", 6, 104)}, "Total1"},
        {{item(" ", 10, 0)}, ""},
    };
    for (const auto& c : cases) {
        std::vector<const TextItem*> refs;
        // Takes the address of the item in the case itself, which outlives the call; a loop
        // variable held by value would leave dangling pointers.
        for (const auto& t : c.items) refs.push_back(&t);
        EXPECT_EQ(join_cell_items(refs), c.expected);
    }
}

TEST(ValidatorKeyValueForm, KeysAndShortRows) {
    EXPECT_FALSE(looks_like_key_value_form({}));
    // All three rows have a key: two end in a colon and "PART NUMBER" is in capitals. In the next
    // grid "Part number" and "Date" are no keys, which leaves 1 of 3.
    EXPECT_TRUE(looks_like_key_value_form({{"Name:", "Ann"}, {"PART NUMBER", "12"}, {"Date:", "x"}}));
    EXPECT_FALSE(looks_like_key_value_form({{"Name:", "Ann"}, {"Part number", "12"}, {"Date", "x"}}));
    // Three filled cells make a row long.
    EXPECT_FALSE(looks_like_key_value_form({{"Name:", "Ann", "x"}, {"Age:", "3", "y"}, {"Date:", "x"}}));
    // Three keys do not make a form by themselves: here no key has a value beside it, and the
    // first row is seven cells wide.
    EXPECT_FALSE(looks_like_key_value_form({{"Name:", "", "", "", "", "", ""}, {"Age:"}, {"Date:"}}));
}

TEST(ValidatorColumnCountConsistency, ModeAndBand) {
    EXPECT_TRUE(column_count_consistency({{"a"}, {}}));
    // Fills each cell, so the argument is the count that the row contributes to the mode.
    auto row = [](std::size_t filled) { return std::vector<std::string>(filled, "x"); };
    // Counts 2, 2, 5, 5, 9: the mode is 5 (the larger of the tie), band 3..7
    // holds 2 of 5 rows: 0.4 is not above 0.4.
    EXPECT_FALSE(column_count_consistency({row(2), row(2), row(5), row(5), row(9)}));
    // With the mode 2 the band 0..4 would hold 2 rows as well; one more row of
    // 4 makes the band of the mode 5 hold 3 of 6.
    EXPECT_TRUE(column_count_consistency({row(2), row(2), row(5), row(5), row(9), row(4)}));
    // Spaces are raw-filled.
    EXPECT_TRUE(column_count_consistency({{" ", " "}, {"a", "b"}, {"c", "d"}}));
}

// With true as the second argument, plain words in two or more columns pass, and a single column
// needs more than 0.3 of data cells: 1 of 3 passes, 1 of 4 = 0.25 does not. With false, words
// alone fail even in two columns.
TEST(ValidatorDataGrid, StrictAndColumns) {
    EXPECT_FALSE(looks_like_data_grid({}, false));
    EXPECT_TRUE(looks_like_data_grid({{"a", "b", "c"}}, true));
    const CellGrid words{{"alpha", "beta"}, {"gamma", "delta"}};
    EXPECT_TRUE(looks_like_data_grid(words, true));
    EXPECT_FALSE(looks_like_data_grid(words, false));
    const CellGrid one_column{{"alpha"}, {"beta"}, {"12"}};
    EXPECT_TRUE(looks_like_data_grid(one_column, true));   // 1 of 3 > 0.3
    EXPECT_FALSE(looks_like_data_grid({{"alpha"}, {"beta"}, {"gamma"}, {"12"}}, true));
    // Each text counts as data although it is no plain number: dates, part codes, values with a
    // unit, a number in brackets and a temperature range. Beside one word it makes up half of the
    // grid.
    for (const char* data : {"2021-03-04", "12/05/2020", "R12", "2N3904", "5 V", "10 kHz", "x (3)",
                             "-10\u00B0C to 60\u00B0C"}) {
        EXPECT_TRUE(looks_like_data_grid({{data}, {"word"}}, false)) << data;
    }
    EXPECT_FALSE(looks_like_data_grid({{"hello"}, {"word"}}, false));
}

// True means that the grid looks like prose rather than a table. A trailing hyphen counts after a
// letter, as in a word broken at the line end, but not after a digit. Letters set apart count in a
// run of seven, not in a run of four.
TEST(ValidatorCharClassRatios, ProseSignals) {
    EXPECT_FALSE(char_class_ratios_test({}));
    const std::string long_text(70, 'x');
    EXPECT_FALSE(char_class_ratios_test({{long_text, "a", "b"}}));  // n <= 3
    EXPECT_TRUE(char_class_ratios_test({{"exam-", "a", "b", "c"}}));
    EXPECT_FALSE(char_class_ratios_test({{"12-", "a", "b", "c"}}));
    EXPECT_TRUE(char_class_ratios_test({{"S U M M A R Y", "a", "b", "c"}}));
    EXPECT_FALSE(char_class_ratios_test({{"S U M M", "a", "b", "c"}}));
    // Two of the four cells hold 70 characters.
    EXPECT_TRUE(char_class_ratios_test({{long_text, long_text, "b", "c"}}));
    // Eleven rows with one filled cell in three leave 22 of 33 cells empty.
    CellGrid sparse(11, std::vector<std::string>{"a", "", ""});
    EXPECT_TRUE(char_class_ratios_test(sparse));
    EXPECT_FALSE(char_class_ratios_test({{"one", "two"}, {"three", "four"}}));
}

TEST(ValidatorNewDetectedTable, RecordsTocVerdict) {
    // The single row has a title, a leader and a page number, so the flag is set. The item indices
    // keep the order they were given in, 4 before 1.
    const auto table = new_detected_table({1, 2}, {9}, {{"Intro", "....", "3"}}, {4, 1});
    EXPECT_TRUE(table.toc_like);
    EXPECT_EQ(table.item_indices, (std::vector<std::size_t>{4, 1}));
    EXPECT_FALSE(new_detected_table({}, {}, {{"a", "b"}}, {}).toc_like);
}

}  // namespace
}  // namespace folioscope

/*
 * Checks the text that format_table_markdown writes for a table. Two helpers wrap a grid of cells
 * in a DetectedTable and differ in toc_like, which chooses between a pipe table and a plain
 * listing with a line per entry. The tests settle which rows join the row above, which leave the
 * table as footnotes and when nothing is written at all. One test reads the output back through
 * the Markdown reader to show that escaping keeps the cell text.
 */
#include "tables/table_markdown.hpp"

#include <gtest/gtest.h>

#include "core/text_lines.hpp"
#include "markdown/parse_pieces.hpp"

namespace folioscope {
namespace {

std::string pipe_table(CellGrid cells) {
    DetectedTable table;
    table.cells = std::move(cells);
    return format_table_markdown(table);
}

std::string contents(CellGrid cells) {
    DetectedTable table;
    table.cells = std::move(cells);
    table.toc_like = true;
    return format_table_markdown(table);
}

// The row with text in its first cell alone is joined to the "Washer" row above it. The row
// starting with "(1)" leaves the table and follows after a blank line.
TEST(TableMarkdown, PipeTableWithContinuationAndFootnote) {
    EXPECT_EQ(pipe_table({{"Part", "Size", "Qty"},
                          {"Bolt", "M6", "12"},
                          {"Washer", "M6", "40"},
                          {"long description", "", ""},
                          {"Nut", "M6", "12"},
                          {"(1) zinc plated", "", ""}}),
              "|Part|Size|Qty|\n|---|---|---|\n|Bolt|M6|12|\n|Washer long description|M6|40|\n|Nut|M6|12|\n"
              "\n(1) zinc plated\n");
}

TEST(TableMarkdown, PipesInCellsAreEscaped) {
    EXPECT_EQ(pipe_table({{"a|b", " x "}, {"c", "|"}}), "|a\\|b|x|\n|---|---|\n|c|\\||\n");
}

// Cells are written by the one rule of table cells, in rows without a space
// inside the borders, and read back through the Markdown reader as the
// trimmed text of each cell.
TEST(TableMarkdown, CellTextReadsBackThroughTheMarkdownReader) {
    // A backslash at the end of a cell would escape the border behind it, so the writer puts a
    // space between them, which the reader trims again. The other cells hold text that Markdown
    // could take for emphasis, a link, a line break or an escape.
    const CellGrid cells = {{"Region", "Sales", "Path"},
                            {"North*", "4,210**", "C:\\data\\"},
                            {"**TOTAL**", "[1]", "a\\|b"},
                            {"<br>", "x\\*", "D:\\"}};
    const std::string markdown = pipe_table(cells);
    EXPECT_NE(markdown.find("|North\\*|4,210\\*\\*|C:\\data\\ |\n"), std::string::npos) << markdown;
    std::vector<std::vector<std::string>> read;
    for (const auto line : quorvane::split_lines(markdown)) {
        if (quorvane::is_separator_row(line)) continue;
        auto& row = read.emplace_back();
        for (const std::string& cell : quorvane::split_table_row(line)) {
            const quorvane::TableCell read_cell = quorvane::cell_text_from_markdown(cell);
            std::string text;
            // std::get throws unless the inline is plain text, so a cell read back as emphasis or
            // a link fails the test here already.
            for (const quorvane::Inline& item : read_cell.content.at(0).inlines) text += std::get<std::string>(item);
            row.push_back(text);
        }
    }
    EXPECT_EQ(read, cells) << markdown;
}

TEST(TableMarkdown, NothingToWrite) {
    EXPECT_EQ(pipe_table({}), "");
    // An empty first row means no output, even with text in the second row; the listing follows
    // the same rule.
    EXPECT_EQ(pipe_table({{}, {"a", "b"}}), "");
    EXPECT_EQ(contents({{}, {"Intro", "3"}}), "");
    // Only footnote and blank rows: no table and no footnote lines.
    EXPECT_EQ(pipe_table({{"(1) a", "x"}, {" ", ""}, {"Note: b"}}), "");
}

TEST(TableMarkdown, FootnoteRows) {
    struct Case {
        const char* first;
        bool footnote;
    };
    // A pair of brackets may be empty, but a closing bracket alone needs digits and nothing else
    // before it: "()" and "1)" pass, ")" and "a1)" do not. The word form needs its colon and
    // ignores case.
    for (const Case& c : {Case{"()", true}, Case{"(12) see above", true}, Case{"1)", true}, Case{"23) text", true},
                          Case{"Notes: see below", true}, Case{"NOTE: x", true}, Case{"Note", false},
                          Case{"(a)", false}, Case{"a1)", false}, Case{")", false}, Case{"(1", false}}) {
        // The verdict is read from the output: a footnote leaves the table without body rows, so
        // the blank line that introduces it comes right after the separator.
        const auto out = pipe_table({{"H1", "H2"}, {c.first, "v"}});
        EXPECT_EQ(out.find("|---|---|\n\n") != std::string::npos, c.footnote) << c.first << "\n" << out;
    }
}

TEST(TableMarkdown, RowsThatStayRowsOfTheirOwn) {
    // The first two rows always stand; a short value beside a label, a
    // numeric row and a capitalised header row with an empty first cell
    // never merge.
    EXPECT_EQ(pipe_table({{"a", "", ""}, {"", "bbbbbbbb", ""}}), "|a|||\n|---|---|---|\n||bbbbbbbb||\n");
    EXPECT_EQ(pipe_table({{"only"}}), "|only|\n|---|\n");
    const CellGrid head = {{"Item", "Jan", "Feb", "Mar"}, {"Rent", "10", "10", "10"}, {"Food", "5", "6", "7"}};
    // The head has three rows, so the added row is the fourth and the rule that the first two rows
    // stand does not cover it.
    auto with = [&](std::vector<std::string> row) {
        CellGrid grid = head;
        grid.push_back(std::move(row));
        return pipe_table(grid);
    };
    EXPECT_NE(with({"Total", "5", "", ""}).find("|Total|5|||\n"), std::string::npos);
    EXPECT_NE(with({"", "1,200", "3.5", ""}).find("||1,200|3.5||\n"), std::string::npos);
    EXPECT_NE(with({"", "North", "South", "East"}).find("||North|South|East|\n"), std::string::npos);
    // Lower-case words continue the row above, cell by cell.
    EXPECT_NE(with({"", "north", "south", "east"}).find("|Food|5 north|6 south|7 east|\n"), std::string::npos);
    EXPECT_NE(with({"and drinks", "", "", ""}).find("|Food and drinks|5|6|7|\n"), std::string::npos);
}

TEST(TableMarkdown, MergedCellsBeyondTheRowAreLostAndRowsKeepTheirWidth) {
    // The third row continues the second: "e" joins "d", while "f" and "g" find no cell above them
    // and are dropped.
    EXPECT_EQ(pipe_table({{"A", "B"}, {"c", "d"}, {"", "e", "f", "g"}}), "|A|B|\n|---|---|\n|c|d e|\n");
    EXPECT_EQ(pipe_table({{"A", "B"}, {"c", "d", "x"}}), "|A|B|\n|---|---|\n|c|d|x|\n");
}

// Cells made of dots alone are left out and the rest of a row is joined with single spaces. Eight
// rows give seven lines, because the row of nothing but dots writes none. Dots within a title
// stay, as in "Scope ....".
TEST(TableMarkdown, ContentsListing) {
    EXPECT_EQ(contents({{"1 Introduction", "........", "1"},
                        {"Appendix", "A-1"},
                        {"Preface", "iv"},
                        {"", "....", "12"},
                        {"7"},
                        {"....", ".....", ""},
                        {"Index", "12345"},
                        {"Scope ....", "1 2"}}),
              "1 Introduction 1\nAppendix A-1\nPreface iv\n12\n7\nIndex 12345\nScope .... 1 2\n");
}

}  // namespace
}  // namespace folioscope

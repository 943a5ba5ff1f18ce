#include "markdown/pipe_table.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "markdown/parse_markdown.hpp"
#include "markdown/parse_pieces.hpp"
#include "markdown/render_markdown.hpp"
#include "render_ir_fixtures.hpp"

namespace quorvane {
namespace {

TEST(PipeTable, TableCellEscapesPipesAndLineBreaksOnly) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    for (const Case& c : {Case{"plain *_#[]<>`", "plain *_#[]<>`"}, Case{"x|y||", "x\\|y\\|\\|"},
                          Case{"a\nb\r\nc\rd\n", "a<br>b<br>c<br>d<br>"}, Case{"\r\n\r\n", "<br><br>"},
                          Case{"", ""}}) {
        std::string out = "|";
        escape_table_cell(out, c.text);
        EXPECT_EQ(out, "|" + std::string(c.expected)) << c.text;
    }
    std::string out;
    escape_cell_pipes(out, "a|b\nc");
    EXPECT_EQ(out, "a\\|b\nc");
}

TEST(PipeTable, TableRowsArePaddedAndCutToTheColumnCount) {
    std::string out;
    std::vector<std::string_view> short_row{"a"}, long_row{"a", "b", "c"};
    write_table_row(out, short_row, 0, 2);
    write_table_row(out, long_row, 0, 2);
    write_separator_row(out, 2);
    EXPECT_EQ(out, "| a |  |\n| a | b |\n| --- | --- |\n");
}

// A cell as the reader takes it back: its paragraphs joined by line feeds;
// a link, which plain text must never become, reads as "<link>".
std::string plain_text(const TableCell& cell) {
    std::string text;
    for (std::size_t i = 0; i < cell.content.size(); ++i) {
        if (i > 0) text += '\n';
        for (const Inline& item : cell.content[i].inlines) {
            const auto* piece = std::get_if<std::string>(&item);
            text += piece ? *piece : "<link>";
        }
    }
    return text;
}

std::vector<std::string> read_row(std::string_view line) {
    std::vector<std::string> texts;
    for (const std::string& cell : split_table_row(line)) texts.push_back(plain_text(cell_text_from_markdown(cell)));
    return texts;
}

// The cell texts of the first row of the first table of a word-processing
// document written by the renderer and read back by the parser.
std::vector<std::string> document_round_trip(const Table& table_written) {
    const DocumentIr written = fixtures::docx({fixtures::section("body", {table_written})});
    const auto read = parse_markdown(render_markdown(written, RenderOptions{}));
    if (!read) return {"<unread>"};
    const auto& table = std::get<Table>(read->sections.at(0).blocks.at(0));
    std::vector<std::string> texts;
    for (const TableCell& cell : table.rows.at(0)) texts.push_back(plain_text(cell));
    return texts;
}

// One rule for the text of every table cell: what write_plain_cell writes,
// and that it reads back as the same text in a row with a space inside each
// border ("| a |", the office tables) and without ("|a|", the PDF tables),
// and through the document renderer.
TEST(PipeTable, OneCellRuleReadsBackInEveryRowForm) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"plain _#`", "plain _#`"},
        {"a|b", "a\\|b"},
        {"**TT COTISATIONS**", "\\*\\*TT COTISATIONS\\*\\*"},  // never bold
        {"5 * 3 *", "5 \\* 3 \\*"},
        {"a\nb\r\nc", "a<br>b<br>c"},
        {"C:\\data\\", "C:\\data\\ "},        // a closing backslash never escapes the border
        {"a\\|b", "a\\\\|b"},                 // backslash, then an escaped pipe
        {"a\\*", "a\\\\*"},                   // a backslash before an asterisk is doubled
        {"x\\\\y", "x\\\\\\\\y"},             // two backslashes stay two
        {"[x](http://h/)", "\\[x\\](http://h/)"},  // not a link
        {"<http://h/>", "\\<http://h/\\>"},
        {"a<br>b", "a\\<br\\>b"},             // a literal tag, not a line break
        {"end\\\nnext", "end\\\\<br>next"},  // a backslash before a line break
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string expected = c.text;
        std::erase(expected, '\r');
        std::string written;
        write_plain_cell(written, c.text);
        EXPECT_EQ(written, c.written) << c.text;

        std::string spaced;
        const std::string_view row[] = {c.text, "z"};
        write_table_row(spaced, row, 0, 2);
        spaced.pop_back();
        const std::string tight = "|" + written + "|z|";
        for (const std::string& line : {spaced, tight})
            EXPECT_EQ(read_row(line), (std::vector<std::string>{expected, "z"})) << line;
        EXPECT_EQ(document_round_trip(fixtures::table({{c.text, "z"}})), (std::vector<std::string>{expected, "z"}))
            << c.text;
    }
    // A document cell of two paragraphs, the first ending in a backslash.
    Table two_paragraphs = fixtures::table({{"x", "z"}});
    two_paragraphs.rows[0][0] = TableCell{{fixtures::para("C:\\"), fixtures::para("[1]")}};
    EXPECT_EQ(document_round_trip(two_paragraphs), (std::vector<std::string>{"C:\\\n[1]", "z"}));
}

}  // namespace
}  // namespace quorvane

#include "markdown/pipe_table.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quorvane

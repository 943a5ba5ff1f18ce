/*
 * Checks the text helpers for table cells and rows and the packing of render switches into one
 * integer. The helpers append to a string owned by the caller, so the tests can build a table by
 * calling them in turn.
 */
#include "xlsx/markdown_pieces.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(RenderPieces, TableCellEscapesPipesAndLineBreaksOnly) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // A CR LF pair counts as one break: two pairs give two "<br>", not four.
    for (const Case& c : {Case{"plain *_#[]<>`", "plain *_#[]<>`"}, Case{"x|y||", "x\\|y\\|\\|"},
                          Case{"a\nb\r\nc\rd\n", "a<br>b<br>c<br>d<br>"}, Case{"\r\n\r\n", "<br><br>"},
                          Case{"", ""}}) {
        std::string out = "|";
        escape_table_cell(out, c.text);
        EXPECT_EQ(out, "|" + std::string(c.expected)) << c.text;
    }
    std::string out;
    // Unlike escape_table_cell, this helper leaves the line feed alone.
    escape_cell_pipes(out, "a|b\nc");
    EXPECT_EQ(out, "a\\|b\nc");
}

TEST(RenderPieces, TableRowsArePaddedAndCutToTheColumnCount) {
    std::string out;
    std::vector<std::string_view> short_row{"a"}, long_row{"a", "b", "c"};
    write_table_row(out, short_row, 0, 2);
    write_table_row(out, long_row, 0, 2);
    write_separator_row(out, 2);
    EXPECT_EQ(out, "| a |  |\n| a | b |\n| --- | --- |\n");
}

TEST(RenderPieces, FlagsWordHoldsOneSwitchPerByte) {
    std::uint64_t flags = render_flag_bit(RenderFlag::Formulas) | render_flag_bit(RenderFlag::HumanStyle);
    // The two switches occupy the lowest bits of bytes 2 and 5, counted from the low end.
    EXPECT_EQ(flags, 0x0000'0100'0001'0000u);
    EXPECT_TRUE(render_flag_set(flags, RenderFlag::HumanStyle));
    EXPECT_FALSE(render_flag_set(flags, RenderFlag::Frontmatter));
}

}  // namespace
}  // namespace quorvane

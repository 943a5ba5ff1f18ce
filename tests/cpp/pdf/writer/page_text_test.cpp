#include "writer/page_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folioscope {
namespace {

// A line written in pieces, then the next line of its block joined to it as
// the line writer joins a paragraph's lines: emphasis continued, a broken
// word joined, or a space between.
TEST(PageTextTest, NextLineJoinsWhatTheLastOneHeldBack) {
    struct Case {
        std::vector<std::string> pieces;
        std::string next;
        std::string expected;
    };
    const Case cases[] = {
        {{"the sub-"}, "mitted form", "the submitted form"},
        {{"the Sub-"}, "Mitted", "the Sub- Mitted"},
        {{"caf\u00E9-"}, "au-lait", "caf\u00E9au-lait"},
        {{"x--"}, "y", "x-- y"},
        {{"-"}, "abc", "- abc"},
        {{"**bold sub-**"}, "**mitted text**", "**bold submitted text**"},
        {{"**a", "*", "*"}, "**b**", "**a b**"},
        {{"*a *"}, "*b*", "*a * *b*"},
        {{"****"}, "****x", "**** ****x"},
        {{"a ****"}, "****b", "a **** ****b"},
    };
    for (const Case& c : cases) {
        PageText text;
        for (const std::string& piece : c.pieces) text += piece;
        std::string_view next = text.continue_emphasis(c.next);
        if (!text.join_broken_word(next)) text += ' ';
        text += next;
        EXPECT_EQ(text.release(), c.expected) << c.pieces.front() << " / " << c.next;
    }
}

// A list item's line ends with its line break; the line that goes on with
// it takes the break back, and a line that does not keeps it.
TEST(PageTextTest, LineBreakTakenBackOnlyWhenAsked) {
    PageText text;
    text += "- an item that is cut-";
    text += '\n';
    ASSERT_TRUE(text.ends_with_line_break());
    text.take_line_break();
    EXPECT_TRUE(text.join_broken_word("ting"));
    text += "ting\n";
    text += "\n\n";
    EXPECT_EQ(text.size(), std::string("- an item that is cutting\n\n\n").size());
    EXPECT_EQ(text.release(), "- an item that is cutting\n\n\n");
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace folioscope

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/page_content.hpp"
#include "content/text_runs.hpp"
#include "fonts/font_widths.hpp"

namespace folioscope {
namespace {

std::vector<std::string> piece_texts(const ShownArray& shown) {
    std::vector<std::string> texts;
    for (const ShownPiece& piece : shown.pieces) texts.push_back(piece.text);
    return texts;
}

// One interpreter keeps one ShownArray for all its arrays: each split gives
// only its own array's pieces, long texts joined whole, however the pieces
// before were cut.
TEST(SplitShownArray, OneListServesArrayAfterArray) {
    auto operations = operations_of_content(
        "[(A long piece of text) -200 (continues) (here) -2000 (Next)] TJ [(Again, on its own line)] TJ [] TJ");
    const auto decode = [](const Operand& operand) { return std::optional<std::string>(operand.text()); };
    ShownArray shown;
    const std::vector<std::vector<std::string>> expected = {
        {"A long piece of text continueshere", "Next"}, {"Again, on its own line"}, {}};
    ASSERT_EQ(operations.operations().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        split_shown_array(operations.operations()[i].operands[0].items(), ShowArrayOptions{}, decode, shown);
        EXPECT_EQ(piece_texts(shown), expected[i]) << i;
    }
}

// A gap of 0.13 of the size parts two words whatever the font gives for
// its space: a letter at code 32 of a font with no space glyph (833 wide)
// or a monospace space; kerning within a word adds none. Pieces still close
// at four of the font's own spaces.
TEST(SplitShownArray, WordGapsDoNotDependOnAWideSpace) {
    const auto decode = [](const Operand& operand) { return std::optional<std::string>(operand.text()); };
    struct Case {
        std::uint16_t space_width;
        const char* content;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{833, "[(ab) -160 (cd) -60 (ef) 40 (gh)] TJ", {"ab cdefgh"}},
                          Case{833, "[(ab) -235 (cd) -2000 (ef)] TJ", {"ab cd", "ef"}},
                          Case{600, "[(ab) -150 (cd) -900 (ef)] TJ", {"ab cd ef"}},
                          Case{250, "[(ab) -99 (cd) -101 (ef)] TJ", {"abcd ef"}},
                          // After two capitals a gap short of the wider
                          // threshold parts words only before a small letter,
                          // or between strings of several letters each.
                          Case{250, "[(DNA) -150 (of) (US) -150 (A) -150 (,)] TJ", {"DNA ofUSA,"}},
                          Case{833, "[(DEIRA) -194 (ABAIX) 30 (O) (U) -194 (SA)] TJ", {"DEIRA ABAIXOUSA"}}}) {
        FontWidths widths;
        widths.default_width = 500;
        widths.space_width = c.space_width;
        ShowArrayOptions options;
        options.widths = &widths;
        options.font_size = 10.0F;
        options.wider_after_capitals = true;
        auto operations = operations_of_content(c.content);
        ShownArray shown;
        split_shown_array(operations.operations()[0].operands[0].items(), options, decode, shown);
        EXPECT_EQ(piece_texts(shown), c.expected) << c.content;
    }
}

// A piece ends where its last glyph does: an adjustment after it moves the
// pen for the next show (here back by half a glyph, or on by a word gap)
// and takes no part in the piece's extent; the array's advance keeps it.
TEST(SplitShownArray, PieceEndsAtItsLastGlyph) {
    FontWidths widths;
    widths.default_width = 500;
    ShowArrayOptions options;
    options.widths = &widths;
    options.font_size = 10.0F;
    const auto decode = [](const Operand& operand) { return std::optional<std::string>(operand.text()); };
    struct Case {
        const char* content;
        float end;
        float advance;
    };
    for (const Case& c : {Case{"[(m11) 500] TJ", 15.0F, 10.0F}, Case{"[(m11) -300] TJ", 15.0F, 18.0F},
                          Case{"[(ab) 20 (c) 250] TJ", 14.8F, 12.3F}}) {
        auto operations = operations_of_content(c.content);
        ShownArray shown;
        split_shown_array(operations.operations()[0].operands[0].items(), options, decode, shown);
        ASSERT_EQ(shown.pieces.size(), 1u) << c.content;
        EXPECT_FLOAT_EQ(shown.pieces[0].start, 0.0F) << c.content;
        EXPECT_FLOAT_EQ(shown.pieces[0].end, c.end) << c.content;
        EXPECT_FLOAT_EQ(shown.advance, c.advance) << c.content;
    }
}

// Under character spacing of three em pulled back after each glyph, the gap
// the adjustments leave between two figures parts them as a gap of its width
// would (a column's into pieces, the first ending at its last glyph; a word
// gap by a space); words read as before, and spacing never pulled back is
// tracking.
TEST(SplitShownArray, SpacingPulledBackPlacesFiguresInTheirCells) {
    FontWidths widths;
    widths.default_width = 500;
    widths.space_width = 250;
    ShowArrayOptions options;
    options.widths = &widths;
    options.font_size = 1.0F;
    options.char_spacing = 3.0F;
    const auto decode = [](const Operand& operand) { return std::optional<std::string>(operand.text()); };
    struct Case {
        const char* content;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{"[(1) 3000 (8) 3000 (9) 300 (1) 3000 (8)] TJ", {"189", "18"}},
                          Case{"[(1) 3000 (2) 2700 (3)] TJ", {"12 3"}},
                          Case{"[(1) 3000 (d) 3000 (e) 300 (9)] TJ", {"1de9"}},
                          Case{"[(1) 3000 (8) 3000 (9) (1)] TJ", {"189", "1"}},
                          Case{"[(1) 100 (8) 100 (9) 300 (1)] TJ", {"1891"}}}) {
        auto operations = operations_of_content(c.content);
        ShownArray shown;
        split_shown_array(operations.operations()[0].operands[0].items(), options, decode, shown);
        EXPECT_EQ(piece_texts(shown), c.expected) << c.content;
    }
    auto operations = operations_of_content("[(1) 3000 (9) 300 (1)] TJ");
    ShownArray shown;
    split_shown_array(operations.operations()[0].operands[0].items(), options, decode, shown);
    ASSERT_EQ(shown.pieces.size(), 2u);
    EXPECT_FLOAT_EQ(shown.pieces[0].end, 1.0F);  // two glyphs of 0.5, the spacing between them pulled back
}

}  // namespace
}  // namespace folioscope

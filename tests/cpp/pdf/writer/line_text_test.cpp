/*
 * Checks how the items of a line become one string: where a space goes between two items, and
 * where emphasis markers open and close. Spacing is tested first with both markers off, from a
 * table in which position and width set the gap between items. The marker tests then turn both
 * switches on and reuse the same gaps, since a marker's place depends on whether its run touches
 * the next word. The last tests cover trimming and the small predicates for characters and font
 * names.
 */
#include "writer/line_text.hpp"
#include "text/char_classes.hpp"

#include <gtest/gtest.h>

#include "line_builders.hpp"

namespace folioscope {
namespace {

using test::ItemSpec;
using test::make_line;

// The ratio times the size is the gap from which a space is written: at 0.25 and size 10 that is
// 2.5, so a word ending at 25 is spaced from one at 27.5 and joined to one at 27. The plain field
// is the expected text without markers.
struct SpacingCase {
    const char* name;
    std::vector<ItemSpec> items;
    float ratio;
    const char* plain;
};

// Items of size 10 unless stated; x and width place them so that the gap is
// the one named.
const SpacingCase kSpacingCases[] = {
    {"gap_at_word_ratio_spaces", {{.text = "Hello", .x = 0, .width = 25}, {.text = "world", .x = 27.5f, .width = 25}}, 0.25f, "Hello world"},
    {"gap_below_word_ratio_joins", {{.text = "Hello", .x = 0, .width = 25}, {.text = "world", .x = 27, .width = 25}}, 0.25f, "Helloworld"},
    {"comma_never_spaced", {{.text = "word", .x = 0, .width = 20}, {.text = ",", .x = 40, .width = 3}}, 0.1f, "word,"},
    {"closing_bracket_never_spaced", {{.text = "(a", .x = 0, .width = 10}, {.text = ")b", .x = 25, .width = 8}}, 0.1f, "(a)b"},
    {"colon_then_letter_spaced", {{.text = "Note:", .x = 0, .width = 25}, {.text = "see", .x = 25.1f, .width = 15}}, 0.1f, "Note: see"},
    {"colon_then_bracket_uses_gap", {{.text = "Note:", .x = 0, .width = 25}, {.text = "(x)", .x = 25.1f, .width = 15}}, 0.1f, "Note:(x)"},
    {"gap_over_three_sizes_spaces", {{.text = "abc", .x = 0, .width = 15}, {.text = "def", .x = 46, .width = 15}}, 0.5f, "abc def"},
    {"deep_overlap_spaces", {{.text = "abc", .x = 0, .width = 30}, {.text = "def", .x = 19, .width = 15}}, 0.1f, "abc def"},
    {"digits_join_below_number_threshold", {{.text = "3", .x = 0, .width = 5}, {.text = "5", .x = 7.8f, .width = 5}}, 0.1f, "35"},
    {"digits_split_at_number_threshold", {{.text = "3", .x = 0, .width = 5}, {.text = "5", .x = 8.5f, .width = 5}}, 0.1f, "3 5"},
    {"comma_digit_number_rule", {{.text = "3,", .x = 0, .width = 10}, {.text = "5", .x = 12.8f, .width = 5}}, 0.1f, "3,5"},
    {"plus_digit_number_rule", {{.text = "+", .x = 0, .width = 5}, {.text = "5", .x = 7.8f, .width = 5}}, 0.1f, "+5"},
    {"plus_percent_not_number_rule", {{.text = "+", .x = 0, .width = 5}, {.text = "%", .x = 7.8f, .width = 5}}, 0.1f, "+ %"},
    {"hyphen_break_never_spaced", {{.text = "inter-", .x = 0, .width = 30}, {.text = "national", .x = 40, .width = 40}}, 0.1f, "inter-national"},
    {"dash_between_word_gaps_keeps_spaces", {{.text = "counterparts", .x = 0, .width = 60}, {.text = "-", .x = 63, .width = 3}, {.text = "as", .x = 69, .width = 10}}, 0.1f, "counterparts - as"},
    {"hyphen_without_gaps_joins", {{.text = "Victoria", .x = 0, .width = 40}, {.text = "-", .x = 40.5f, .width = 3}, {.text = "PJ", .x = 44, .width = 10}}, 0.1f, "Victoria-PJ"},
    {"unmeasured_hyphen_joins", {{.text = "well", .x = 0, .width = -1}, {.text = "-", .x = 30, .width = -1}, {.text = "known", .x = 40, .width = -1}}, 0.1f, "well-known"},
    {"leading_hyphen_never_spaced", {{.text = "a", .x = 0, .width = 5}, {.text = "-b", .x = 20, .width = 10}}, 0.1f, "a-b"},
    {"minus_number_keeps_gap_space", {{.text = "by", .x = 0, .width = 10}, {.text = "-250", .x = 20, .width = 20}}, 0.1f, "by -250"},
    {"minus_number_close_joins", {{.text = "15.1", .x = 0, .width = 20}, {.text = "-11.9", .x = 20.2f, .width = 25}}, 0.1f, "15.1-11.9"},
    {"raised_smaller_item_attached", {{.text = "x", .x = 0, .width = 5}, {.text = "2", .x = 6.5f, .width = 3, .size = 6, .y_shift = 4}}, 0.1f, "x2"},
    {"reference_mark_after_a_figure_spaced", {{.text = "1900", .x = 0, .width = 20}, {.text = "23", .x = 20, .width = 6, .size = 6, .y_shift = 4}}, 0.1f, "1900 23"},
    {"reference_mark_touching_a_sign_joined", {{.text = "2006-07.", .x = 0, .width = 40}, {.text = "8", .x = 40, .width = 3, .size = 6, .y_shift = 4}}, 0.1f, "2006-07.8"},
    {"reference_mark_set_apart_after_a_sign_spaced", {{.text = "child.", .x = 0, .width = 30}, {.text = "36", .x = 30.6f, .width = 6, .size = 6, .y_shift = 4}}, 0.1f, "child. 36"},
    {"reference_mark_after_an_opening_bracket_joined", {{.text = "(", .x = 0, .width = 3}, {.text = "6", .x = 4, .width = 3, .size = 6, .y_shift = 4}}, 0.1f, "(6"},
    {"word_set_apart_after_a_reference_mark_spaced", {{.text = "8", .x = 0, .width = 3.5f, .size = 7, .y_shift = 3.5f}, {.text = "This", .x = 5.3f, .width = 20}}, 0.1f, "8 This"},
    {"word_touching_a_reference_mark_joined", {{.text = "10", .x = 0, .width = 5, .size = 5, .y_shift = 2.4f}, {.text = "Substitute", .x = 5, .width = 40}}, 0.1f, "10Substitute"},
    {"raised_smaller_item_a_word_space_away_spaced", {{.text = "instead", .x = 0, .width = 30}, {.text = "f", .x = 32.5f, .width = 3, .size = 7, .y_shift = 3}}, 0.1f, "instead f"},
    {"text_after_a_lowered_index_spaced_as_usual", {{.text = "f", .x = 0, .width = 3, .size = 7, .y_shift = -2}, {.text = "such", .x = 5.5f, .width = 20}}, 0.1f, "f such"},
    {"smaller_bullet_of_the_next_cell_spaced", {{.text = "False", .x = 0, .width = 49, .size = 20}, {.text = "\u25CF", .x = 100, .width = 11, .size = 14, .y_shift = 2}}, 0.1f, "False \u25CF"},
    {"estimated_lower_then_upper_spaced", {{.text = "ab", .x = 0, .width = -1}, {.text = "Cd", .x = 9, .width = -1}}, 0.1f, "ab Cd"},
    {"estimated_capitals_close_join", {{.text = "AB", .x = 0, .width = -1}, {.text = "CD", .x = 12, .width = -1}}, 0.1f, "ABCD"},
    {"estimated_capitals_apart_split", {{.text = "AB", .x = 0, .width = -1}, {.text = "CD", .x = 13, .width = -1}}, 0.1f, "AB CD"},
    {"c0_font_phrase_joins", {{.text = "one two three", .x = 0, .width = 60, .font = "C0_F1"}, {.text = "four", .x = 60.05f, .width = 20}}, 0.1f, "one two threefour"},
    {"c2_font_short_item_spaces", {{.text = "one two", .x = 0, .width = 35, .font = "C2_F1"}, {.text = "four", .x = 35.05f, .width = 20}}, 0.1f, "one two four"},
    {"empty_previous_unbounded_threshold", {{.text = "", .x = 0, .width = 5}, {.text = "x", .x = 25, .width = 5}}, 0.3f, "x"},
    {"cjk_estimated_joins", {{.text = "\u4E2D", .x = 0, .width = -1}, {.text = "\u6587", .x = 7, .width = -1}}, 0.1f, "\u4E2D\u6587"},
};

// The fixture is empty; it exists to tie the case type to the parameterized test.
class SpacingTest : public ::testing::TestWithParam<SpacingCase> {};

// Several rules override the plain gap. Digits need a wider one: at ratio 0.1 a gap of 2.8 still
// joins "3" and "5", and 3.5 splits them, while the same 2.8 splits "+" from "%". A lone hyphen
// keeps its spaces when both sides are 3 away and joins when both are 0.5 away. A minus before a
// number is spaced at a gap of 10 and joined at 0.2. An overlap of 11, more than the size of 10,
// counts as a break and gets a space.
TEST_P(SpacingTest, JoinsItemsByTheSpaceRules) {
    const SpacingCase& c = GetParam();
    TextLine line = make_line(c.items, 100.0f, 1, c.ratio);
    // A negative width in the table means "not measured".
    for (std::size_t i = 0; i < line.items.size(); ++i) {
        // This has to happen after the line is built, because make_item replaces zero and negative
        // widths by its own estimate. With the width at zero, line_text must estimate it: "AB" at
        // 0 joins "CD" at 12 and is split from it at 13. The index fits both lists because
        // make_line keeps the order of the specs.
        if (c.items[i].width < 0) line.items[i].width = 0.0f;
    }
    // For raised and smaller items the text before them matters too. "1900" and a raised "23"
    // touch but get a space, or they would read as one number; a raised "8" touching the full stop
    // of "2006-07." is joined, and a "36" set 0.6 after "child." is spaced.
    EXPECT_EQ(line_text(line, false, false), c.plain);
}

// The case name becomes part of the test name, so it must be unique and hold just ASCII letters,
// digits and underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Cases, SpacingTest, ::testing::ValuesIn(kSpacingCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// A closing marker goes before the space, and spaces at the edges of a run stay outside its
// markers. Neighbouring items with the same flags form one run: two bold items give a single pair
// of markers around "one two". An item that already ends in a space gets no second one, and a line
// of white space gives an empty string without stray markers.
TEST(LineTextMarkers, WrapsRunsAndClosesBeforeTheSpace) {
    struct Case {
        std::vector<ItemSpec> items;
        const char* expected;
    };
    const Case cases[] = {
        {{{.text = "a", .x = 0, .width = 5, .bold = true}, {.text = "b", .x = 20, .width = 5}}, "**a** b"},
        {{{.text = "text", .x = 0, .width = 20, .bold = true, .italic = true}}, "***text***"},
        {{{.text = "x", .x = 0, .width = 5, .italic = true}, {.text = "y", .x = 20, .width = 5, .bold = true}},
         "*x* **y**"},
        {{{.text = "Hello ", .x = 0, .width = 30}, {.text = "world", .x = 30, .width = 25}}, "Hello world"},
        {{{.text = "  ", .x = 0, .width = 5}, {.text = " ", .x = 20, .width = 5}}, ""},
        {{{.text = "  one ", .x = 0, .width = 30, .bold = true}, {.text = "two", .x = 30.1f, .width = 15, .bold = true}},
         "**one two**"},
    };
    for (const Case& c : cases) {
        TextLine line = make_line(c.items, 100.0f);
        EXPECT_EQ(line_text(line, true, true), c.expected);
    }
}

// Emphasis never opens or closes inside a word: a run glued to the word
// before or after it loses its markers; one set off by spaces or
// punctuation keeps them.
TEST(LineTextMarkers, NoMarkersInsideAWord) {
    // One glued side is enough to lose the markers: the italic "f" after "instead" starts at 35,
    // where the word ends, and stays plain although a gap of 5 follows it. When a bold and an
    // italic run touch, both lose theirs. Digits count as part of a word, so "Payments 61"
    // touching "Federal" is left unmarked, while "Note" before a colon stays bold.
    struct Case {
        std::vector<ItemSpec> items;
        const char* expected;
    };
    const Case cases[] = {
        {{{.text = "instead", .x = 0, .width = 35}, {.text = "f", .x = 35, .width = 5, .italic = true},
          {.text = "of", .x = 45, .width = 10}},
         "insteadf of"},
        {{{.text = "\u03BA", .x = 0, .width = 5}, {.text = "f", .x = 5, .width = 5, .italic = true},
          {.text = "such", .x = 10, .width = 20}},
         "\u03BAfsuch"},
        {{{.text = "Payments 61", .x = 0, .width = 55, .bold = true}, {.text = "Federal", .x = 55, .width = 35}},
         "Payments 61Federal"},
        {{{.text = "the", .x = 0, .width = 15}, {.text = "f", .x = 20, .width = 5, .italic = true},
          {.text = "map", .x = 30, .width = 15}},
         "the *f* map"},
        {{{.text = "(", .x = 0, .width = 3}, {.text = "see", .x = 3, .width = 15, .italic = true},
          {.text = ").", .x = 18, .width = 6}},
         "(*see*)."},
        {{{.text = "bold", .x = 0, .width = 20, .bold = true}, {.text = "ital", .x = 20, .width = 20, .italic = true}},
         "boldital"},
        // A marker before punctuation after a word would not open emphasis.
        {{{.text = "word", .x = 0, .width = 20}, {.text = "(x)", .x = 20, .width = 15, .bold = true}}, "word(x)"},
        {{{.text = "Note", .x = 0, .width = 20, .bold = true}, {.text = ":", .x = 20, .width = 3}}, "**Note**:"},
    };
    for (const Case& c : cases) {
        TextLine line = make_line(c.items, 100.0f);
        EXPECT_EQ(line_text(line, true, true), c.expected) << c.expected;
    }
}

// The first switch governs bold, so bold text stays plain while the other switch is on. A line
// without items gives an empty string whether the switches are on or off.
TEST(LineTextMarkers, SwitchesOffLeaveFlagsUnmarked) {
    TextLine line = make_line({{.text = "bold", .x = 0, .width = 20, .bold = true}}, 100.0f);
    EXPECT_EQ(line_text(line, false, true), "bold");
    EXPECT_EQ(line_text(TextLine{}, true, true), "");
    EXPECT_EQ(line_text(TextLine{}, false, false), "");
}

// The no-break space U+00A0 counts as white space and is cut like a tab or a blank. With markers
// on, the cut also leaves no space between the markers and the word.
TEST(LineTextTrimmed, CutsWhiteSpaceFromBothEnds) {
    struct Case {
        std::vector<ItemSpec> items;
        bool markers;
        const char* expected;
    };
    const Case cases[] = {
        {{{.text = "  lead", .x = 0, .width = 30}, {.text = "trail \u00A0", .x = 40, .width = 30}}, false, "lead trail"},
        {{{.text = "kept as is", .x = 0, .width = 50}}, false, "kept as is"},
        {{{.text = " \t ", .x = 0, .width = 5}}, false, ""},
        {{{.text = " bold ", .x = 0, .width = 30, .bold = true}}, true, "**bold**"},
    };
    // One flag drives both switches, so a case has either all markers or none.
    for (const Case& c : cases) {
        TextLine line = make_line(c.items, 100.0f);
        EXPECT_EQ(trimmed_line_text(line, c.markers, c.markers), c.expected) << c.expected;
    }
}

// U+AC00 is the first Hangul syllable and checks the lower edge of that range. The font prefix
// needs its underscore, with or without a name after it. It matters for spacing: in the table
// above, a three-word item in a C0_ font joins the next item at a gap of 0.05, while a two-word
// item in a C2_ font is spaced at the same gap.
TEST(LineTextHelpers, CjkRangesAndFontPrefix) {
    EXPECT_TRUE(is_cjk_char(U'\u3042'));
    EXPECT_TRUE(is_cjk_char(U'\uAC00'));
    EXPECT_FALSE(is_cjk_char(U'a'));
    EXPECT_FALSE(is_cjk_char(U'\uFFF0'));
    EXPECT_TRUE(has_c0_c2_font_prefix("C0_x"));
    EXPECT_TRUE(has_c0_c2_font_prefix("C2_"));
    EXPECT_FALSE(has_c0_c2_font_prefix("C1_x"));
    EXPECT_FALSE(has_c0_c2_font_prefix("C0"));
}

}  // namespace
}  // namespace folioscope

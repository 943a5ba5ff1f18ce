/*
 * Checks the text heuristics that decide whether extracted Markdown can be kept, along with font
 * name cleaning and page selection. Tables of short strings sit on both sides of each threshold
 * for encoding issues, garbage and misdecoded text. The later Markdown tests compare two routes to
 * one answer: reading page by page, or stopping early, has to agree with counting the joined text
 * in full, with and without page markers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/pipeline/fonts_report.hpp"
#include "pipeline/font_name.hpp"
#include "pipeline/pdf_analysis.hpp"
#include "writer/postprocess.hpp"

namespace folioscope {
namespace {

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Shared by the three table-driven suites below. The name becomes part of the test name, so it has
// to be unique within its suite and hold only letters, digits or underscores.
struct TextCase {
    const char* name;
    std::string text;
    bool expected;
};

class EncodingIssues : public ::testing::TestWithParam<TextCase> {};

TEST_P(EncodingIssues, JudgesReplacementCharactersAndDollarsBetweenLetters) {
    EXPECT_EQ(shows_encoding_issues(GetParam().text), GetParam().expected);
}

// Ten dollars between letters are enough and nine are not. Among many dollars the share matters
// too: 5 of 30 fail, yet 21 of 121 pass. The edge case has 12 dollars, but only 4 stand between
// letters. A broken UTF-8 sequence counts like a written replacement character, even when the text
// ends in the middle of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodingIssues,
    ::testing::Values(TextCase{"Replacement", "plain \xEF\xBF\xBD text", true},
                      TextCase{"TenBetweenLetters", repeat("a$b ", 10), true},
                      TextCase{"NineBetweenLetters", repeat("a$b ", 9), false},
                      TextCase{"ThirtyOfWhichFiveBetweenLetters", repeat("a$b ", 5) + repeat(" $ ", 25), false},
                      TextCase{"TwentyOneOfMany", repeat("a$b ", 21) + repeat(" $ ", 100), true},
                      TextCase{"EdgesNeverCount", "$" + repeat("a$b", 4) + repeat(" $ ", 6) + "$", false},
                      TextCase{"Empty", "", false},
                      TextCase{"MalformedByteReadsAsReplacement", "plain \xC3 text", true},
                      TextCase{"TruncatedSequenceAtEnd", "plain text \xE2\x82", true}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

class Garbage : public ::testing::TestWithParam<TextCase> {};

// Both conditions must hold: enough counted characters, and too few letters and digits among them.
// Characters left out of the count therefore pull a text away from garbage in two ways.
TEST_P(Garbage, NeedsFiftyCountedCharactersMostlyNotAlphanumeric) {
    EXPECT_EQ(looks_like_garbage(GetParam().text), GetParam().expected);
}

// Seventeen times "@%&" makes 51 symbols and is garbage, while 49 are too few to judge. "@a"
// thirty times is exactly half alphanumeric and passes; one "a" to three squares is a quarter and
// does not. Operators drop out of the count only beside enough math symbols or paired brackets:
// the case with three pairs keeps all 54 of its visible characters, 3 of them letters, and so
// stays garbage.
INSTANTIATE_TEST_SUITE_P(
    Cases, Garbage,
    ::testing::Values(TextCase{"Symbols", repeat("@%&", 17), true},
                      TextCase{"FortyNineSymbols", repeat("@", 49), false},
                      TextCase{"MarkdownMarksAreNotCounted", repeat("#*-| ", 40) + repeat("@", 10), false},
                      TextCase{"HalfAlphanumeric", repeat("@a", 30), false},
                      TextCase{"DigitsCount", repeat("@7", 30), false},
                      TextCase{"ControlWhiteSpaceIsNotCounted", repeat("\t\n\x0B\f\r", 12) + repeat("@", 49), false},
                      TextCase{"OtherControlsCount", repeat("\x01", 60), true},
                      TextCase{"NonLatinLettersCount", repeat("\xD0\xB6@", 30), false},
                      TextCase{"Prose", repeat("The quick brown fox. ", 10), false},
                      // A register row: frame, rule and box lines around two ideographs.
                      TextCase{"BoxDrawingIsNotCounted",
                               repeat("\xE2\x94\x83\xE5\x9C\xB0\xE7\x95\xAA\xE2\x94\x82"
                                      "\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81", 20),
                               false},
                      TextCase{"BlockElementsAreNotCounted", repeat("a\xE2\x96\x88\xE2\x96\x8C\xE2\x96\x80", 20),
                               false},
                      TextCase{"GeometricShapesCount", repeat("a\xE2\x96\xA0\xE2\x96\xA0\xE2\x96\xA0", 20), true},
                      TextCase{"SpacedLeadersAreNotCounted", repeat("Notes " + repeat(". ", 20) + "9 ", 6), false},
                      TextCase{"MiddleDotAndUnderscoreLeaders",
                               repeat("Scope \xC2\xB7 \xC2\xB7 \xC2\xB7 \xC2\xB7 3 Index _ _ _ _ 4 ", 8), false},
                      TextCase{"TwoDotsAreNoLeader", repeat("@..", 20), true},
                      TextCase{"MathSymbolsAreNotCounted", repeat("\xE2\x88\x80\xE2\x88\x83\xE2\x87\x92", 30), false},
                      TextCase{"OperatorsAmongMathSymbolsAreNotCounted",
                               repeat("(x\xE2\x88\xAAy)={}; ", 10), false},
                      TextCase{"OperatorsWithoutMathSymbolsOrPairedBracketsCount", repeat("x+y)={; ", 10), true},
                      TextCase{"TwoMathSymbolsMakeNoFormula", "\xE2\x88\xAA\xE2\x88\xAA" + repeat("x+y)={; ", 10),
                               true},
                      TextCase{"OperatorsBetweenPairedBracketsAreNotCounted", repeat("(x+y)={}; ", 10), false},
                      TextCase{"AFewUnpairedBracketsStillPair", repeat("(x+y)={}; ", 8) + "{ ( ", false},
                      TextCase{"ThreePairsAreTooFew", repeat("(a)!=~ ", 3) + repeat("@%&", 12), true}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

class Misdecoded : public ::testing::TestWithParam<TextCase> {};

TEST_P(Misdecoded, SeesControlsAndLatinSupplementWithoutAsciiLetters) {
    EXPECT_EQ(is_misdecoded_text(GetParam().text), GetParam().expected);
}

// One C1 control in 20 characters is a share of 5 percent and is enough; one in 21 falls just
// below. Accented letters alone do not decide it: ten beside "ab" are flagged, four beside "abc"
// are not. Middle dots share the Latin supplement range, so leaders made of them need their own
// exception.
INSTANTIATE_TEST_SUITE_P(
    Cases, Misdecoded,
    ::testing::Values(TextCase{"FewerThanFive", "\xC2\x80\xC2\x81", false},
                      TextCase{"OneC1InTwenty", "\xC2\x81" + repeat("x", 19), true},
                      TextCase{"OneC1InTwentyOne", "\xC2\x81" + repeat("x", 20), false},
                      TextCase{"LatinSupplementMostly", repeat("\xC3\xA9\xC3\xBE", 5) + "ab", true},
                      TextCase{"LatinSupplementWithAsciiWords", repeat("\xC3\xA9", 4) + "abc", false},
                      TextCase{"Plain", "plain ascii words", false},
                      TextCase{"MiddleDotLeadersAreNotJudged", "Notes " + repeat("\xC2\xB7 ", 30) + "9", false}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Text set in a monospace font is a program: its ASCII punctuation is not
// counted, its letters are; the same text in another font, its brackets
// unpaired, is judged whole.
TEST(Garbage, ProgramPunctuationIsNotCounted) {
    // Six repeats hold 30 letters and digits, which is all that remains counted when the text is
    // marked as program.
    const std::string listing = repeat("*p++=q[j<<2|~r; ", 6);
    TextCounts program;
    program.add(listing, true);
    EXPECT_FALSE(program.garbage());
    EXPECT_EQ(program.counted, program.alphanumeric);
    TextCounts prose;
    prose.add(listing);
    EXPECT_TRUE(prose.garbage());
    // A leader does not run on from program text into other text.
    TextCounts mixed;
    // Three dots in a row form a leader and are not counted, so a run carried over from the
    // program text would swallow the single dot added next.
    mixed.add("..", true);
    mixed.add(".");
    EXPECT_EQ(mixed.counted, 1u);
}

// Pages are numbered from 1 and all hold the same text; a count of 0 gives no pages.
std::vector<PageMarkdown> pages_of(std::string_view text, std::uint32_t count) {
    std::vector<PageMarkdown> pages;
    for (std::uint32_t page = 1; page <= count; ++page) pages.push_back({page, std::string(text)});
    return pages;
}

// The checks read page by page judge as on the pages joined: the page
// markers count, and a "$" at a page's edge stands beside no letter.
TEST(MarkdownChecks, ReadPageByPageAsTheJoinedText) {
    // In the first document, 30 pages run together would place 29 dollars between an "a" and a
    // "b", well past the ten that signal an encoding issue, so any missing page break changes the
    // verdict.
    const std::vector<std::vector<PageMarkdown>> documents = {
        pages_of("ba$", 30),  // letters meet across pages only if the pages ran together
        pages_of("a$b ", 30),
        pages_of("!?", 40),
        {{0, "before the first page "}, {1, "\xEF\xBF\xBD"}},
        pages_of("  \n\n ", 3),
        {},
    };
    for (const bool markers : {true, false}) {
        MarkdownOptions options;
        options.page_markers = markers;
        for (const std::vector<PageMarkdown>& pages : documents) {
            const std::string joined = joined_markdown(pages, options);
            TextCounts expected;
            expected.add(joined);
            const TextCounts counts = markdown_text_counts(pages, options);
            EXPECT_EQ(counts.counted, expected.counted) << joined;
            EXPECT_EQ(counts.alphanumeric, expected.alphanumeric) << joined;
            EXPECT_EQ(counts.visible, expected.visible) << joined;
            EXPECT_EQ(counts.garbage(), expected.garbage()) << joined;
            // The span overload reads the separate pages and the other one the joined string, so
            // this compares two code paths and not one with itself.
            EXPECT_EQ(shows_encoding_issues(std::span<const PageMarkdown>(pages)), shows_encoding_issues(joined))
                << joined;
        }
    }
}

// Whether the visible characters pass a limit, read only as far as needed,
// agrees with the whole count: a leader run open where the reading stops may
// still take back what it counted, and long pages are read in pieces that
// cut no character.
TEST(MarkdownChecks, VisibleAboveALimitAgreesWithTheWholeCount) {
    // Without markers, the second document shows 498 letters plus two dots, 500 in all, before the
    // third dot turns the run into a leader and the total falls back to 498. A reader that stopped
    // at 500 would wrongly report more than 499.
    const std::vector<std::vector<PageMarkdown>> documents = {
        pages_of("word ", 120),
        pages_of(repeat("x", 498) + "...", 1),  // the leader run takes two back at its third dot
        pages_of(repeat("x", 497) + "..", 2),
        pages_of(repeat("x", 1022) + "...", 1),  // a piece ends inside the leader run
        pages_of(repeat("\xC3\xA9", 700) + "." + repeat("ab ", 200), 2),  // pieces end inside long non-ASCII runs
        pages_of(repeat("a\xE2\x82", 400), 3),                          // malformed sequences at piece ends
        pages_of(" . . . . ", 200),
        {},
    };
    for (const bool markers : {true, false}) {
        MarkdownOptions options;
        options.page_markers = markers;
        for (const std::vector<PageMarkdown>& pages : documents) {
            const std::size_t visible = markdown_text_counts(pages, options).visible;
            // The limits crowd around the true count because a leader can take back two
            // characters. Where the count is below 3 the unsigned subtraction wraps to a huge
            // limit, which no count exceeds, so the expectation still holds.
            for (const std::size_t limit : {std::size_t{0}, std::size_t{499}, visible - 3, visible - 2, visible - 1,
                                            visible, visible + 1, std::size_t{5000}}) {
                EXPECT_EQ(markdown_visible_above(pages, options, limit), visible > limit)
                    << visible << " " << limit << " " << markers;
            }
        }
    }
}

TEST(FontNames, LoseSlashesAndOneSubsetTag) {
    // Blanks go first, then slashes, then one tag, or the last case would keep its tag. A tag is
    // exactly six capitals and a plus: five, seven or lower-case letters stay part of the name,
    // and so does a second tag.
    const std::pair<const char*, const char*> cases[] = {
        {"/ABCDEF+Helvetica-Bold", "Helvetica-Bold"}, {"//Times", "Times"},
        {"ABCDEF+", ""},                              {"abcdef+Arial", "abcdef+Arial"},
        {"ABCDE+Arial", "ABCDE+Arial"},               {"ABCDEFG+Arial", "ABCDEFG+Arial"},
        {"ABCDEF+GHIJKL+Arial", "GHIJKL+Arial"},      {"  /ABCDEF+Arial \t", "Arial"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(normalize_font_name(name), expected) << name;
}

// An absent filter means every page, whereas numbers outside the document, here 0 and 99, are
// dropped silently.
TEST(ProcessedPages, KeepFilteredPagesInsideTheDocument) {
    EXPECT_EQ(processed_pages(3, std::nullopt), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(processed_pages(3, std::set<std::uint32_t>{2, 99, 0}), (std::vector<std::uint32_t>{2}));
    EXPECT_TRUE(processed_pages(0, std::nullopt).empty());
}

}  // namespace
}  // namespace folioscope

/*
 * Checks the text clean-up that runs on finished Markdown, together with the two tests for page
 * number lines. A table of input and output pairs drives one parameterised test with the default
 * options, and separate tests cover the switches turned off, very long malformed input and calls
 * from several threads. The expected outputs in the table end with a line break, even for empty
 * input.
 */
#include "writer/postprocess.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace folioscope {
namespace {

// Turns off the two switches tested here and leaves the other options at their defaults.
MarkdownOptions all_off() {
    MarkdownOptions options;
    options.strip_page_numbers = false;
    options.link_urls = false;
    return options;
}

struct CleanCase {
    // Becomes part of the test's name in GoogleTest, so it must be unique and made of letters,
    // digits and underscores.
    const char* name;
    const char* input;
    const char* output;
};

// All switches on (the defaults).
const CleanCase kCleanCases[] = {
    {"dot_leaders", "Contents........5", "Contents ... 5\n"},
    {"dot_leaders_then_space_fold", "Intro .... 12", "Intro ... 12\n"},
    {"three_dots_stay", "Wait...", "Wait...\n"},
    // A dash printed between spaces stays: hyphens are settled at the line stage.
    {"spaced_hyphen_stays", "well - known", "well - known\n"},
    {"one_space_hyphen_stays", "x -y", "x -y\n"},
    {"page_label_between_blank_lines", "Some text\n\nPage 12\n\nMore text", "Some text\n\nMore text\n"},
    {"page_label_inside_paragraph_stays", "Some text\n3 of 12\nMore text", "Some text\n3 of 12\nMore text\n"},
    {"page_label_before_rule", "Some text\n- 12 -\n---\nMore", "Some text\n---\nMore\n"},
    {"page_label_blank_then_rule", "Some text\nPage 12\n\n---\nMore", "Some text\n\n---\nMore\n"},
    {"single_page_label", "Page 7", "\n"},
    // Bare figures are text here (a chart's axis values, a size label): the
    // folios among them were dropped by their place on the page.
    {"bare_figures_between_blank_lines_stay", "Chart\n\n36\n\n48\n\n72", "Chart\n\n36\n\n48\n\n72\n"},
    {"bare_figure_before_rule_stays", "Some text\n12\n---\nMore", "Some text\n12\n---\nMore\n"},
    {"page_marker_is_no_number", "<!-- Page 3 -->\n\ntext", "<!-- Page 3 -->\n\ntext\n"},
    {"crlf_lines", "a\r\n\r\n- 3 -\r\n\r\nb", "a\n\nb\n"},
    {"url_linked_without_full_stop", "See https://example.org/a.", "See [https://example.org/a](https://example.org/a).\n"},
    {"url_in_round_brackets", "(http://x.io/p)", "([http://x.io/p](http://x.io/p))\n"},
    {"url_already_target", "[site](https://x.io)", "[site](https://x.io)\n"},
    {"url_inside_link_text", "[https://x.io](https://x.io)", "[https://x.io](https://x.io)\n"},
    {"url_after_unmatched_bracket", "[ open\n\ntext https://x.io", "[ open\n\ntext https://x.io\n"},
    {"url_too_short", "http://a", "http://a\n"},
    {"url_two_characters", "http://ab", "[http://ab](http://ab)\n"},
    {"indentation_survives", "text\n  - item  two\n    code  line", "text\n  - item two\n    code line\n"},
    {"tabs_break_runs", "a\t\tb  c", "a\t\tb c\n"},
    {"blank_line_runs_fold", "a\n\n\n\n\nb", "a\n\nb\n"},
    {"every_blank_line_run_folds", "a\n\n\nb\n\nc\n\n\n\nd", "a\n\nb\n\nc\n\nd\n"},
    {"every_space_run_folds", "a   b    c   \nd  e", "a b c \nd e\n"},
    {"leading_and_trailing_space_trimmed", "\n\n  text  \n\n\n", "text\n"},
    {"empty_text", "", "\n"},
};

// Needs no set-up of its own; it only ties the cases to the test body below.
class CleanUpTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanUpTest, GivesTheCleanText) {
    EXPECT_EQ(postprocess_markdown(GetParam().input, MarkdownOptions{}), GetParam().output);
}

// The generator copies the cases, but their pointers stay valid because they point to string
// literals. The lambda puts the case's name in place of a running index, so a failure shows which
// rule broke.
INSTANTIATE_TEST_SUITE_P(Cases, CleanUpTest, ::testing::ValuesIn(kCleanCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(CleanUpSwitches, OffKeepsNumbersAndAddresses) {
    const std::string input = "well - known\n\nPage 12\n\nhttps://x.io";
    // The label stands between blank lines, where the defaults would remove it, and the address is
    // long enough to be linked. Both must come through unchanged, with just the final line break
    // added.
    EXPECT_EQ(postprocess_markdown(input, all_off()), input + "\n");
}

TEST(PageNumberLineTest, RecognisesPageLabelsOnly) {
    struct Case {
        const char* line;
        bool page_number;
    };
    // The cases fix the limits: four digits pass and five do not, and capitals are accepted after
    // "page" but not in "3 OF 12". Roman numerals between dashes are no page number.
    const Case cases[] = {
        {"7", true},           {"128", true},        {"2024", true},           {"12345", false},
        {"Page 7", true},      {"PAGE 3 OF 10", true}, {"page3", true},        {"Page of 10", true},
        {"Page of Contents", true}, {"Page", true},  {"Page: 3", false},       {"Pages 3-5", false},
        {"3 of 12", true},     {"3 OF 12", false},   {"3 of", false},          {"- 7 -", true},
        {"-7-", true},         {"- vii -", false},   {"---", false},           {"", false},
        {"  42  ", true},      {"<!-- Page 3 -->", false}, {"P\u00C1GE 3", false},
        // A label of numbers after "page" is a page number; words after the
        // number make it text, which is never dropped.
        {"page 1 / 1", true},  {"Page 3/10", true},  {"Page 2-4", true},
        {"Page 3 shows the results of the study.", false},
        {"page 1 / 1 Powered by TCPDF (www.tcpdf.org)", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_page_number_line(c.line), c.page_number) << c.line;
}

// The label test is the narrower of the two. The clean-up cases above keep bare figures such as a
// chart's 36, 48 and 72 while dropping "Page 12", so the two functions must differ on exactly such
// lines.
TEST(PageNumberLineTest, BareFiguresAreNoPageLabel) {
    for (const char* line : {"7", "  42  ", "2024"}) {
        EXPECT_TRUE(is_page_number_line(line)) << line;
        EXPECT_FALSE(is_page_label_line(line)) << line;
    }
    for (const char* line : {"Page 7", "3 of 12", "- 7 -"}) EXPECT_TRUE(is_page_label_line(line)) << line;
}

TEST(CleanUpHostileText, LongRunsStayLinearAndValid) {
    // Texts shaped against the patterns: long dot runs, addresses without an
    // end character, unmatched brackets, hyphen chains and invalid bytes.
    std::string text;
    // No line break is added anywhere, so the patterns face a single line of about 480,000
    // characters: 300,000 here, 100,000 brackets and 80,000 of the hyphen chain.
    for (int i = 0; i < 20000; ++i) text += "http://.....,;;";
    text += std::string(100000, '[');
    for (int i = 0; i < 20000; ++i) text += "a - ";
    // Neither byte can occur in UTF-8. The space after them also ends the hex escape, which would
    // otherwise take in the "b" as a further digit.
    text += "\xFF\xFE broken";
    std::string out = postprocess_markdown(text, MarkdownOptions{});
    EXPECT_EQ(out.back(), '\n');
    EXPECT_NE(out.find("a - a - a"), std::string::npos);
    // The invalid bytes have to come out as the replacement character.
    EXPECT_NE(out.find("\uFFFD"), std::string::npos);
}

TEST(CleanUpThreads, ConcurrentCallsGiveTheSequentialResult) {
    // The patterns are shared; match state is per thread.
    std::string text;
    // Each round mixes an address before a full stop, a spaced hyphen, a run of four dots and a
    // bare figure between blank lines, so several patterns are at work in every thread.
    for (int i = 0; i < 2000; ++i) text += "see https://x.io/" + std::to_string(i) + ". well - known....\n\n7\n\n";
    const std::string expected = postprocess_markdown(text, MarkdownOptions{});
    // Sized before the threads start, so that each one writes to its own element and the vector
    // never reallocates under them.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        // The index is captured by value because the loop changes it while the threads run; the
        // text and the results are shared by reference and outlive the threads.
        threads.emplace_back([&, t] { results[t] = postprocess_markdown(text, MarkdownOptions{}); });
    }
    // The results may be read only after every thread has been joined.
    for (std::thread& thread : threads) thread.join();
    for (const std::string& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace folioscope

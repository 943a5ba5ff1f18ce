/*
 * Compares the Markdown that render_markdown returns with literal text, so blank lines and final
 * line feeds count as much as the words. Worked examples for each kind of layout come first; the
 * edge cases then run through one parameterized test, where a case carries its document, its
 * options and the exact result. Options usually start from plain_options and change single
 * switches, while small builders prepare the tables, slides and sheets that need an unusual shape.
 */
#include "markdown/render_markdown.hpp"

#include <gtest/gtest.h>

#include "render_ir_fixtures.hpp"

namespace quorvane {
namespace {

using namespace fixtures;

// With the marker comment and the properties off, the expected text can begin at the first
// heading. The other switches keep their defaults, and cases rely on that: FormulasCompact passes
// these options unchanged and expects formulas in compact form.
RenderOptions plain_options() {
    RenderOptions options;
    options.include_frontmatter = false;
    options.include_document_properties = false;
    return options;
}

RenderOptions with_style(RenderOptions options, MarkdownStyle style) {
    options.style = style;
    return options;
}

// A section adds one line feed before the next heading. After a paragraph that gives one blank
// line, but the comment block already ends in a blank line, so two stand before the footnotes
// heading.
TEST(RenderMarkdown, WordProcessingWorkedExample) {
    Section body = section("body",
                           {para("Intro"), para_of({Inline{std::string("See ")}, link("docs", "guide.md")}),
                            table({{"Name", "Qty"}, {"Pens", "3"}}), Separator{}},
                           {Comment{"0", "Ann", "Check"}});
    DocumentIr document = docx({body, section("footnotes", {para("Note 1")})});
    EXPECT_EQ(render_markdown(document, plain_options()),
              "## Section: body\n\nIntro\nSee [docs](guide.md)\n| Name | Qty |\n| --- | --- |\n| Pens | 3 |\n\n"
              "---\n\n### Comments\n[^0|Ann]: Check\n\n\n## Section: footnotes\n\nNote 1\n");
}

// The paragraph "Plan" repeats the slide title and is dropped, so the body starts at "Step 1". The
// second slide has no title, and its heading therefore ends after the number, without a dash.
TEST(RenderMarkdown, PresentationWorkedExample) {
    Slide first{1, "Plan", {para("Plan"), para("Step 1")}, std::vector<Paragraph>{para("Say hi")},
                {Comment{"c1", "Bo", "ok"}}};
    Slide second{2, std::nullopt, {para("End")}, std::nullopt, {}};
    EXPECT_EQ(render_markdown(pptx({first, second}), plain_options()),
              "## Slide 1 - Plan\n\nStep 1\n### Notes\nSay hi\n\n### Comments\n[^c1|Bo]: ok\n\n"
              "## Slide 2\n\nEnd\n");
}

TEST(RenderMarkdown, TableWithAndWithoutFirstRowAsHeader) {
    Table pipes = table({{"a", "b|c"}, {"1", ""}});
    DocumentIr document = docx({section("body", {pipes})});
    RenderOptions options = plain_options();
    EXPECT_EQ(render_markdown(document, options),
              "## Section: body\n\n| a | b\\|c |\n| --- | --- |\n| 1 |  |\n\n");
    // With the switch off, the generated names Col1 and Col2 become the header and the row "a",
    // "b|c" moves down into the data. The pipe in the cell is escaped in either position.
    options.use_first_row_as_header = false;
    EXPECT_EQ(render_markdown(document, options),
              "## Section: body\n\n| Col1 | Col2 |\n| --- | --- |\n| a | b\\|c |\n| 1 |  |\n\n");
}

TEST(RenderMarkdown, MarkerCommentRecordsKindAndSwitches) {
    DocumentIr csv = xlsx({Sheet{"Sheet1", {}, {}, {}}});
    // The single true switch is the one that lets the marker be written; the four switches
    // reported in the marker are all false. The marker stands before the first heading, followed
    // by a blank line.
    RenderOptions options{false, false, false, true, false, MarkdownStyle::Compact};
    EXPECT_EQ(render_markdown(csv, options),
              "<!-- quorvane: kind=xlsx profile=compact first_row_as_header=false formulas=false "
              "headers_footers=false properties=false -->\n\n## Sheet: Sheet1\n\n");
    // Only the start is compared, because this test is about the marker and not about what follows
    // it.
    RenderOptions all{true, true, true, true, true, MarkdownStyle::Human};
    EXPECT_TRUE(render_markdown(pdf({}), all).starts_with(
        "<!-- quorvane: kind=pdf profile=human first_row_as_header=true formulas=true "
        "headers_footers=true properties=true -->\n\n"));
}

// The properties come in three lists that are rendered as one sorted list: k=b in the first and
// k=a in the second give "k=a; k=b".
DocumentIr with_properties(DocumentIr document, DocumentProperties properties) {
    document.properties = std::move(properties);
    return document;
}

// The name becomes part of the test name through the lambda at the end of the suite, so it must be
// unique and made of letters, digits or underscores, as GoogleTest requires.
struct Case {
    const char* name;
    DocumentIr document;
    RenderOptions options;
    std::string expected;
};

class RenderCases : public ::testing::TestWithParam<Case> {};

TEST_P(RenderCases, RendersExactly) {
    EXPECT_EQ(render_markdown(GetParam().document, GetParam().options), GetParam().expected);
}

RenderOptions properties_on(MarkdownStyle style) {
    RenderOptions options = with_style(plain_options(), style);
    options.include_document_properties = true;
    return options;
}

// There is no row to promote here, so the renderer has to fall back on the given headers even when
// the first row is meant to be the header.
Table headers_only(std::vector<std::string> headers) {
    Table result;
    result.headers = std::move(headers);
    return result;
}

// The first row has one cell, the header list three names. The promoted row sets the column count,
// so the separator has one column, yet the second row still writes b, c and d in full.
Table short_first_row() {
    Table result = table({{"a"}, {"b", "c", "d"}});
    result.headers = default_column_names(3);
    return result;
}

// The rows cover the ways a cell can break a line: two paragraphs give one "<br>", and a line
// feed, a CR LF pair and a lone CR give one each. A cell without paragraphs stays empty, and the
// caption keeps its pipe because it is written as a heading, outside the table.
Table multi_line_cells() {
    Table result = table({{"h"}});
    result.rows.push_back({TableCell{{para("one"), para("two")}}});
    result.rows.push_back({cell("line\nbreak\r\nand\rmore")});
    result.rows.push_back({TableCell{}});
    result.caption = "Prices | 2024";
    return result;
}

Slide titled(std::string title, std::vector<Block> blocks) {
    return Slide{1, std::move(title), std::move(blocks), std::nullopt, {}};
}

// The formulas have one, no and two leading equals signs. One is added only where none is present:
// "SUM(A1)" is written as "=SUM(A1)", while "==X" stays as it is.
Sheet formula_sheet() {
    return Sheet{"F", {}, {{"A1", "=SUM(A1)"}, {"B2", "SUM(A1)"}, {"C3", "==X"}}, {}};
}

// Property keys sort by byte value, so "Title" comes before "a|b" and "title" last. On slides only
// the first plain paragraph equal to the trimmed title is dropped: in the link case the paragraph
// holding a link is kept, the next "Intro" goes and the third stays. Trimming includes Unicode
// white space such as the no-break space.
INSTANTIATE_TEST_SUITE_P(
    Edges, RenderCases,
    ::testing::Values(
        Case{"EmptyDocx", docx({}), plain_options(), ""},
        Case{"PropertiesAllEmpty", with_properties(docx({}), {}), properties_on(MarkdownStyle::Human), ""},
        Case{"PropertiesSortedByteWiseHuman",
             with_properties(docx({}), {{{"title", "t"}, {"a|b", "x"}}, {}, {{"Title", "a|b"}}}),
             properties_on(MarkdownStyle::Human),
             "### Document Properties\n- Title: a\\|b\n- a|b: x\n- title: t\n\n---\n\n"},
        Case{"EqualKeysSortByValue",
             with_properties(docx({}), {{{"k", "b"}}, {{"k", "a"}}, {}}), properties_on(MarkdownStyle::Compact),
             "properties: k=a; k=b\n\n"},
        Case{"SinglePropertyCompact", with_properties(docx({}), {{{"key", "value"}}, {}, {}}),
             properties_on(MarkdownStyle::Compact), "properties: key=value\n\n"},
        Case{"PropertiesNeedTheSwitch", with_properties(docx({}), {{{"key", "value"}}, {}, {}}), plain_options(), ""},
        Case{"PromotedTableWithoutRows", docx({section("body", {headers_only({"A", "B|"})})}), plain_options(),
             "## Section: body\n\n| A | B\\| |\n| --- | --- |\n\n"},
        Case{"ShortFirstRowSetsColumnCount", docx({section("body", {short_first_row()})}), plain_options(),
             "## Section: body\n\n| a |\n| --- |\n| b | c | d |\n\n"},
        Case{"CellParagraphsAndLineBreaksStayOnOneLine", docx({section("body", {multi_line_cells()})}),
             plain_options(),
             "## Section: body\n\n### Prices | 2024\n| h |\n| --- |\n| one<br>two |\n"
             "| line<br>break<br>and<br>more |\n|  |\n\n"},
        Case{"HeadersAndFootersLeftOut",
             docx({section("header1", {para("H")}), section("Header1", {para("U")}), section("head", {para("s")}),
                   section("footer2", {para("F")})}),
             [] {
                 // The match on section names is case-sensitive and needs the whole word:
                 // "header1" and "footer2" are left out, while "Header1" and "head" stay.
                 RenderOptions o = plain_options();
                 o.include_headers_footers = false;
                 return o;
             }(),
             "## Section: Header1\n\nU\n\n## Section: head\n\ns\n"},
        Case{"HeadersAndFootersKept", docx({section("header1", {para("H")}), section("footer2", {para("F")})}),
             plain_options(), "## Section: header1\n\nH\n\n## Section: footer2\n\nF\n"},
        Case{"SectionTextsAreNotEscaped",
             docx({section("a|b", {para("x|y")}, {Comment{"1", "A|n", "t|u"}})}), plain_options(),
             "## Section: a|b\n\nx|y\n### Comments\n[^1|A|n]: t|u\n\n"},
        Case{"SlideTitleDroppedOnceAfterTrimming",
             pptx({titled("Intro", {para("  Intro "), para("Intro")})}), plain_options(),
             "## Slide 1 - Intro\n\nIntro\n"},
        Case{"SlideTitleParagraphWithLinkIsKept",
             pptx({titled("Intro", {para_of({Inline{std::string("Intro")}, link("", "")}), para("Intro"),
                                    para("Intro")})}),
             plain_options(), "## Slide 1 - Intro\n\nIntro\nIntro\n"},
        Case{"SlideTitleTrimmedByUnicodeWhiteSpace",
             pptx({titled("\xC2\xA0Plan", {para("Plan\xE3\x80\x80")})}), plain_options(),
             "## Slide 1 - \xC2\xA0Plan\n\n"},
        Case{"SlideHeadingAndCommentsEscaped",
             pptx({Slide{3, "a|b", {}, std::vector<Paragraph>{}, {Comment{"c|1", "B|o", "o|k"}, {"2", "", "x"}}}}),
             plain_options(), "## Slide 3 - a\\|b\n\n### Comments\n[^c|1|B\\|o]: o\\|k\n[^2]: x\n\n"},
        Case{"PdfPages", pdf({{1, "x"}, {2, "x\n"}, {10, ""}}), plain_options(),
             "## Page: 1\n\nx\n\n## Page: 2\n\nx\n\n## Page: 10\n\n"},
        Case{"PdfKindWithoutPdfPart", [] {
                 // The PDF content member is left unset on purpose. The pdf builder would fill it
                 // with an empty page list, which is a different state.
                 DocumentIr d;
                 d.kind = DocumentKind::Pdf;
                 return d;
             }(), plain_options(), ""},
        Case{"FormulasHuman", xlsx({formula_sheet(), formula_sheet()}), with_style(plain_options(), MarkdownStyle::Human),
             "## Sheet: F\n\n### Formulas\n[^f1]: A1 = `=SUM(A1)`\n[^f2]: B2 = `=SUM(A1)`\n[^f3]: C3 = `==X`\n\n"
             "## Sheet: F\n\n### Formulas\n[^f1]: A1 = `=SUM(A1)`\n[^f2]: B2 = `=SUM(A1)`\n[^f3]: C3 = `==X`\n\n"},
        Case{"FormulasCompact", xlsx({formula_sheet()}), plain_options(),
             "## Sheet: F\n\nA1=`=SUM(A1)`\nB2=`=SUM(A1)`\nC3=`==X`\n\n"},
        Case{"FormulasNeedTheSwitch", xlsx({formula_sheet()}), [] {
                 // Formulas are on by default, so the switch is turned off here; the sheet heading
                 // must remain.
                 RenderOptions o = plain_options();
                 o.include_formulas = false;
                 return o;
             }(), "## Sheet: F\n\n"},
        Case{"Links",
             docx({section("body", {para_of({link("shown", ""), link("", "http://x"), link("", ""), link("a|b", "t")})})}),
             plain_options(), "## Section: body\n\nshown<http://x>[a|b](t)\n"},
        Case{"LinksInCellsEscaped", docx({section("body", {Table{{}, {"C"}, {{TableCell{{para_of({link("a|b", "u|v")})}}}}, true}})}),
             plain_options(), "## Section: body\n\n| [a\\|b](u\\|v) |\n| --- |\n\n"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorvane

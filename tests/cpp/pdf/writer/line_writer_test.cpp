#include "writer/line_writer.hpp"

#include <gtest/gtest.h>

#include "line_builders.hpp"
#include "writer/postprocess.hpp"

namespace folioscope {
namespace {

using test::ItemSpec;
using test::make_line;
using test::text_line;

std::string render(std::vector<TextLine> lines, TablesByPage tables = {}, ImagesByPage images = {},
                   MarkdownOptions options = {}, const StructRoleMap* roles = nullptr, AreaSplitPages split = {}) {
    return joined_markdown(
        lines_to_markdown(std::move(lines), options, std::move(tables), std::move(images), std::move(split), roles),
        options);
}

const char* const kBody = "the body text runs on like this";

// Lines of body text going down the page from `y`, 14 apart.
void add_body(std::vector<TextLine>& lines, int count, float& y, std::uint32_t page = 1) {
    for (int i = 0; i < count; ++i) lines.push_back(text_line(kBody, y -= 14.0f, page));
}

TEST(LinesToMarkdownTest, EmptyInputGivesEmptyText) { EXPECT_EQ(render({}), ""); }

TEST(LinesToMarkdownTest, PagesTablesAndPlaceholdersInPageOrder) {
    TablesByPage tables{{2, {{500.0f, "|a|\n|---|\n|1|"}}}};
    EXPECT_EQ(render({text_line("First page text", 700.0f, 1), text_line("Third page text", 700.0f, 3)}, tables),
              "<!-- Page 1 -->\n\nFirst page text\n\n<!-- Page 2 -->\n\n|a|\n|---|\n|1|\n\n<!-- Page 3 -->\n\n"
              "Third page text\n");
    // Blocks of pages after the last line, and of a document without lines,
    // come under their own page's marker too.
    TablesByPage after{{3, {{500.0f, "|b|\n|---|\n|2|"}}}};
    EXPECT_EQ(render({text_line("First page text", 700.0f, 1)}, after),
              "<!-- Page 1 -->\n\nFirst page text\n\n<!-- Page 3 -->\n\n|b|\n|---|\n|2|\n");

    MarkdownOptions no_markers;
    no_markers.page_markers = false;
    EXPECT_EQ(render({text_line("Only text", 700.0f)}, {}, {}, no_markers), "Only text\n");

    ImagesByPage images{{4, {{100.0f, "![Image: a](image)\n"}, {90.0f, "![Image: b](image)\n"}}}};
    EXPECT_EQ(render({}, {}, images), "<!-- Page 4 -->\n\n![Image: a](image)\n\n![Image: b](image)\n");
    EXPECT_EQ(render({}, {}, images, no_markers), "![Image: a](image)\n\n![Image: b](image)\n");
}

// The writer hands on each page's Markdown on its own, in the order
// written: a lineless page's table under its own page, the clean-up done
// page by page, and a page text that reads like a marker is only text.
TEST(LinesToMarkdownTest, EachPageItsOwnText) {
    TablesByPage tables{{2, {{500.0f, "|a|\n|---|\n|1|"}}}};
    const std::vector<PageMarkdown> pages = lines_to_markdown(
        {text_line("First page text", 700.0f, 1), text_line("<!-- Page 7 -->", 700.0f, 3)}, {}, tables, {}, {},
        nullptr);
    const std::vector<PageMarkdown> expected = {
        {1, "First page text\n\n"}, {2, "\n|a|\n|---|\n|1|\n\n"}, {3, "<!-- Page 7 -->"}};
    EXPECT_EQ(pages, expected);
    EXPECT_TRUE(lines_to_markdown({}, {}, {}, {}, {}, nullptr).empty());
}

// Link text left open on one page still holds addresses of the next ones,
// as in the document's text as a whole.
TEST(LinesToMarkdownTest, OpenLinkTextGoesOnToTheNextPage) {
    const auto pages = lines_to_markdown(
        {text_line("see [the list", 700.0f, 1), text_line("at https://example.org/x today", 700.0f, 2)}, {}, {}, {}, {},
        nullptr);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].markdown, "at https://example.org/x today");
    const auto closed = lines_to_markdown(
        {text_line("see [the list]", 700.0f, 1), text_line("at https://example.org/x today", 700.0f, 2)}, {}, {}, {},
        {}, nullptr);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[1].markdown, "at [https://example.org/x](https://example.org/x) today");
}

TEST(LinesToMarkdownTest, BlocksPlacedAboveTheFirstLineBelowThem) {
    TablesByPage tables{{1, {{800.0f, "|top|\n|---|\n"}, {650.0f, "|mid|\n|---|\n"}, {10.0f, "|low|\n|---|\n"}}}};
    ImagesByPage images{{1, {{660.0f, "![Image: pic](image)\n"}}}};
    std::string out = render({text_line("Upper line of text here", 700.0f), text_line("Lower line of text here", 640.0f)},
                             tables, images);
    EXPECT_EQ(out,
              "<!-- Page 1 -->\n\n|top|\n|---|\n\nUpper line of text here\n\n|mid|\n|---|\n\n"
              "![Image: pic](image)\n\nLower line of text here\n\n|low|\n|---|\n");
}

TEST(LinesToMarkdownTest, ReturningToAPageWritesItsMarkerAndItsTablesWithItsLines) {
    TablesByPage tables{{2, {{500.0f, "|t2|\n|---|"}}}};
    std::string out = render({text_line("Page one words", 700.0f, 1), text_line("Page three words", 700.0f, 3),
                              text_line("Page two words", 700.0f, 2)},
                             tables);
    EXPECT_EQ(out,
              "<!-- Page 1 -->\n\nPage one words\n\n<!-- Page 3 -->\n\nPage three words\n\n"
              "<!-- Page 2 -->\n\nPage two words\n\n|t2|\n|---|\n");

    // A page without lines between pages passed twice gets its marker once.
    TablesByPage lineless{{4, {{500.0f, "|t4|\n|---|"}}}};
    EXPECT_EQ(render({text_line("Page three words", 700.0f, 3), text_line("Page five words", 700.0f, 5),
                      text_line("Page two words", 700.0f, 2)},
                     lineless),
              "<!-- Page 3 -->\n\nPage three words\n\n<!-- Page 4 -->\n\n|t4|\n|---|\n\n<!-- Page 5 -->\n\n"
              "Page five words\n\n<!-- Page 2 -->\n\nPage two words\n");
}

TEST(LinesToMarkdownTest, ParagraphsBreakAtLargeGapsAndBoldLines) {
    std::vector<TextLine> lines;
    float y = 714.0f;
    add_body(lines, 5, y);
    y -= 6.0f;  // a gap of 20 against a paragraph gap of 18.2
    add_body(lines, 2, y);
    lines.push_back(make_line({{.text = "Bold Lead Words", .bold = true}}, y -= 14.0f));
    lines.push_back(make_line({{.text = "The body goes on"}}, y -= 14.0f));
    std::string body5 = kBody;
    for (int i = 0; i < 4; ++i) body5 += std::string(" ") + kBody;
    EXPECT_EQ(render(lines), "<!-- Page 1 -->\n\n" + body5 + "\n\n" + kBody + " " + kBody +
                                 "\n\n## Bold Lead Words\n\nThe body goes on\n");

    // A bold line whose sentence goes on in the next line is no heading.
    lines.back().items.front().text = "the body goes on";
    EXPECT_EQ(render(lines).find("## Bold"), std::string::npos);
}

// The lines of a paragraph set in bold join into one paragraph with one
// emphasis around it, a word broken at a line end joined again; a bold line
// after one cut short of the paragraph's right edge opens its own block.
TEST(LinesToMarkdownTest, BoldParagraphStaysOneParagraph) {
    float y = 700.0f;
    std::vector<TextLine> lines;
    for (const char* text : {"We study how the counts of a large database can be released",
                             "under privacy, and we show that the noise added is dif-",
                             "ferentially private and Small for every query of the set."}) {
        lines.push_back(make_line({{.text = text, .width = 300.0f, .bold = true}}, y -= 14.0f));
    }
    lines.push_back(
        make_line({{.text = "Our bound holds for all queries.", .width = 150.0f, .bold = true}}, y -= 14.0f));
    lines.push_back(make_line({{.text = "Then a Bold Line Follows", .width = 120.0f, .bold = true}}, y -= 14.0f));
    const std::string markdown = render(lines);
    EXPECT_NE(markdown.find("**We study how the counts of a large database can be released under privacy, and we "
                            "show that the noise added is differentially private and Small for every query of the "
                            "set. Our bound holds for all queries.**\n\n"),
              std::string::npos)
        << markdown;
    const bool own_block = markdown.find("\n\n**Then a Bold Line Follows**") != std::string::npos ||
                           markdown.find("\n\n## Then a Bold Line Follows") != std::string::npos;
    EXPECT_TRUE(own_block) << markdown;
}

TEST(LinesToMarkdownTest, DotLeaderLinesStayOnTheirOwnLines) {
    std::vector<TextLine> lines = {text_line("Introduction ........ 1", 700.0f), text_line("Methods ........ 5", 686.0f),
                                   text_line("Results ... 9 ... 10", 672.0f)};
    EXPECT_EQ(render(lines), "<!-- Page 1 -->\n\nIntroduction ... 1\nMethods ... 5\nResults ... 9 ... 10\n");
}

TEST(LinesToMarkdownTest, HeadingLevelsFromTiersRatiosAndBoldScore) {
    std::vector<TextLine> lines;
    float y = 760.0f;
    lines.push_back(make_line({{.text = "Big Title Here", .size = 24.0f, .bold = true}}, y));
    add_body(lines, 6, y);
    lines.push_back(text_line("Section Name", y -= 40.0f, 1, 18.0f));
    add_body(lines, 6, y);
    lines.push_back(make_line({{.text = "Small Bold Topic", .size = 13.0f, .bold = true}}, y -= 30.0f));
    add_body(lines, 6, y);
    std::string out = render(lines);
    EXPECT_NE(out.find("\n# Big Title Here\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n## Section Name\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n### Small Bold Topic\n\n"), std::string::npos) << out;

    // Without tiers a 13 pt line gets level 3 from its ratio.
    std::vector<TextLine> plain_doc;
    y = 760.0f;
    add_body(plain_doc, 6, y);
    plain_doc.push_back(text_line("Ratio Heading Text", y -= 30.0f, 1, 12.5f));
    add_body(plain_doc, 6, y);
    MarkdownOptions options;
    EXPECT_NE(render(plain_doc).find("\n# Ratio Heading Text\n\n"), std::string::npos);
    options.detect_headings = false;
    EXPECT_EQ(render(plain_doc, {}, {}, options).find("#"), std::string::npos);
}

TEST(LinesToMarkdownTest, BulletsNumbersAndContinuations) {
    std::vector<TextLine> lines = {
        text_line("\u2022 First point", 700.0f),
        text_line("continues here", 688.0f, 1, 10.0f, 92.0f),
        make_line({{.text = "\u2022 Bold point", .bold = true}}, 676.0f),
        text_line("1. Step", 664.0f),
        text_line("- dash item", 652.0f),
        text_line("\u2022 Another", 640.0f),
    };
    EXPECT_EQ(render(lines), "<!-- Page 1 -->\n\n- First point continues here\n- **Bold point**\n1. Step\n"
                             "- dash item\n- Another\n");
    MarkdownOptions options;
    options.detect_lists = false;
    EXPECT_EQ(render({text_line("\u2022 First point", 700.0f)}, {}, {}, options),
              "<!-- Page 1 -->\n\n\u2022 First point\n");
}

TEST(LinesToMarkdownTest, MonospaceFontsOpenAndCloseCodeFences) {
    std::vector<TextLine> lines = {
        text_line("Some intro text here", 700.0f),
        make_line({{.text = "int main() {", .font = "Courier"}}, 686.0f),
        make_line({{.text = "return  0;", .x = 92.0f, .font = "F3_MonoSpace"}}, 672.0f),
        text_line("After the code block", 658.0f),
    };
    EXPECT_EQ(render(lines), "<!-- Page 1 -->\n\nSome intro text here\n\n```\nint main() {\nreturn 0;\n```\n"
                             "After the code block\n");
    MarkdownOptions options;
    options.detect_code_blocks = false;
    EXPECT_EQ(render(lines, {}, {}, options).find("```"), std::string::npos);

    // A fence still open at a page change or at the end is closed there.
    std::vector<TextLine> open_fences = {make_line({{.text = "x = 1", .font = "Consolas"}}, 700.0f, 1),
                                         make_line({{.text = "y = 2", .font = "Consolas"}}, 700.0f, 2)};
    EXPECT_EQ(render(open_fences), "<!-- Page 1 -->\n\n```\nx = 1\n```\n\n<!-- Page 2 -->\n\n```\ny = 2\n```\n");

    // Any item's font counts, after a run of items in another font too, and
    // a name beyond ASCII is matched by its full lower case.
    for (const char* font : {"Courier", "\u00C9DITION-MONO"}) {
        std::vector<TextLine> mixed = {make_line({{.text = "see", .font = "Times"},
                                                  {.text = "also", .x = 100.0f, .font = "Times"},
                                                  {.text = "f(x)", .x = 140.0f, .font = font}},
                                                 700.0f)};
        EXPECT_NE(render(mixed).find("```"), std::string::npos) << font;
    }

    // A resource name such as F1 says nothing; the BaseFont's family does,
    // where the body of the document is set in another font.
    std::vector<TextLine> by_base_font = {
        make_line({{.text = "Some intro text set in the body font here", .font = "F2"}}, 714.0f),
        make_line({{.text = "x = 1", .font = "F1", .monospace = true}}, 700.0f)};
    EXPECT_EQ(render(by_base_font),
              "<!-- Page 1 -->\n\nSome intro text set in the body font here\n\n```\nx = 1\n```\n");
    // Where most of the text is set in it, it is the body font: no code.
    by_base_font.front().items.front().monospace = true;
    EXPECT_EQ(render(by_base_font).find("```"), std::string::npos);
}

TEST(LinesToMarkdownTest, StructureRolesGiveHeadingsListsQuotesAndCaptions) {
    StructRoleMap roles;
    roles[1][1] = StructRole::H3;
    roles[1][2] = StructRole::LI;
    roles[1][3] = StructRole::BlockQuote;
    roles[1][4] = StructRole::Caption;
    std::vector<TextLine> lines = {
        make_line({{.text = "Hi", .mcid = 1}}, 700.0f),
        make_line({{.text = "tagged item", .mcid = 2}}, 660.0f),
        make_line({{.text = "quoted words", .mcid = 3}}, 580.0f),
        make_line({{.text = "A tagged caption", .mcid = 4}}, 540.0f),
    };
    MarkdownOptions options;
    options.detect_headings = false;
    EXPECT_EQ(render(lines, {}, {}, options, &roles),
              "<!-- Page 1 -->\n\n### Hi\n\n- tagged item\n> quoted words\nA tagged caption\n");
}

TEST(LinesToMarkdownTest, CentredAndIndentedLines) {
    auto wide = [](float y) {
        return make_line({{.text = "wide", .x = 70, .width = 20}, {.text = "body", .x = 95, .width = 20},
                          {.text = "line", .x = 520, .width = 20}},
                         y);
    };
    std::vector<TextLine> lines = {wide(700), wide(686), wide(672), wide(658),
                                   make_line({{.text = "Centred", .x = 255, .width = 50},
                                              {.text = "words", .x = 310, .width = 45}},
                                             644)};
    std::string out = render(lines);
    EXPECT_NE(out.find("\n<center>Centred words</center>\n"), std::string::npos) << out;

    // The same line read as the body of a text column (the middle one of
    // three) is never centred.
    lines.back().in_column = true;
    EXPECT_EQ(render(lines).find("<center>"), std::string::npos);

    lines.back() = make_line({{.text = "Off centre", .x = 80, .width = 100}, {.text = "words", .x = 190, .width = 110}}, 644);
    EXPECT_EQ(render(lines).find("<center>"), std::string::npos);

    // A line starting well right of the left margin on a page with one left
    // margin becomes a quotation.
    lines.back() = make_line({{.text = "An indented quotation", .x = 120, .width = 400}}, 644);
    out = render(lines);
    EXPECT_NE(out.find("\n> An indented quotation\n"), std::string::npos) << out;
}

TEST(LinesToMarkdownTest, CaptionsAndDropCapsInTheWriter) {
    std::vector<TextLine> lines = {text_line("Opening line words", 714.0f), text_line("hen the night fell", 700.0f),
                                   text_line("W", 700.0f, 1, 36.0f), text_line("Figure 2: The harbour", 650.0f)};
    EXPECT_EQ(render(lines), "<!-- Page 1 -->\n\nOpening line words When the night fell\n\nFigure 2: The harbour\n");
    // A caption after a list stands apart from its last item.
    lines = {text_line("\u2022 First point", 700.0f), text_line("\u2022 Second point", 688.0f),
             text_line("Figure 3: The list above", 660.0f)};
    EXPECT_EQ(render(lines), "<!-- Page 1 -->\n\n- First point\n- Second point\n\nFigure 3: The list above\n");
}

TEST(LinesToMarkdownTest, AreaSplitPagesBreakAtColumnJumps) {
    std::vector<TextLine> lines = {text_line("left column words", 700.0f, 1, 10.0f, 72.0f),
                                   text_line("right column words", 690.0f, 1, 10.0f, 320.0f)};
    EXPECT_EQ(render(lines, {}, {}, {}, nullptr, {1}),
              "<!-- Page 1 -->\n\nleft column words\n\nright column words\n");
    EXPECT_EQ(render(lines), "<!-- Page 1 -->\n\nleft column words right column words\n");
}

TEST(LinesToMarkdownTest, LargeHostileLineSetsFinish) {
    // Thousands of blank heading-size lines packed into one band (they merge
    // without ever reaching the word limit), thousands of drop caps, and body
    // text: every step must stay linear in the number of lines.
    std::vector<TextLine> lines;
    float y = 700.0f;
    for (int i = 0; i < 20000; ++i) lines.push_back(text_line("Head", 700.0f - 0.001f * static_cast<float>(i), 1, 18.0f));
    for (int i = 0; i < 20000; ++i) lines.push_back(make_line({{.text = " ", .size = 18.0f}}, 690.0f - 0.0001f * static_cast<float>(i), 2));
    for (int i = 0; i < 5000; ++i) lines.push_back(text_line(i % 2 ? "hen" : "Then", y -= 0.01f, 3));
    for (int i = 0; i < 5000; ++i) lines.push_back(text_line("W", 10.0f, 3, 40.0f));
    y = 700.0f;
    add_body(lines, 40000, y, 4);
    std::string out = render(std::move(lines));
    EXPECT_EQ(out.back(), '\n');
    EXPECT_NE(out.find("Then When"), std::string::npos);
    EXPECT_EQ(out.find(" hen"), std::string::npos);  // every target took a capital
}

}  // namespace
}  // namespace folioscope

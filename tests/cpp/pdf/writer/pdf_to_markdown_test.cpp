/*
 * Builds small pages from words and ruled lines at exact coordinates, runs the whole conversion on
 * them and checks the Markdown that comes out. The helpers append items and segments to one
 * Document, and convert passes its lists to convert_pdf_to_markdown and joins the resulting pages
 * into a single text. The checks look for pieces of that text, for their order, or for how often a
 * word occurs, so that text lost or written twice between the table and line stages shows up. The
 * last tests take their pages from the synthetic builder instead and call the converter directly.
 */
#include "writer/pdf_to_markdown.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_support/page_builders.hpp"
#include "writer/postprocess.hpp"
#include "synthetic_document.hpp"

namespace folioscope {
namespace {

using testing_pages::ruled_grid;
using testing_pages::word;

// The input of one conversion. Pages are not separated here: the helpers stamp the page number on
// what they add, so the lists may hold several pages in any order.
struct Document {
    std::vector<TextItem> items;
    // No helper adds to this list, so it reaches the converter empty and the tables built here are
    // found from their segments.
    std::vector<PageRect> rects;
    std::vector<PageSegment> segments;
};

// A ruled table on `page`: one item per cell, columns 100 apart from x 100,
// rows 30 apart from y 500 down.
void add_ruled_table(Document& doc, std::uint32_t page, const std::vector<std::vector<std::string>>& cells,
                     float size = 10.0f) {
    // The first row sets the number of columns, so the cells must not be empty and no row may be
    // longer than the first. There is one more rule than there are columns: two columns give rules
    // at x 100, 200 and 300.
    std::vector<float> columns;
    for (std::size_t c = 0; c <= cells.front().size(); ++c) columns.push_back(100.0f + 100.0f * static_cast<float>(c));
    std::vector<float> rows;
    for (std::size_t r = 0; r <= cells.size(); ++r) rows.push_back(500.0f - 30.0f * static_cast<float>(r));
    for (std::size_t r = 0; r < cells.size(); ++r) {
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            // Each word sits well inside its cell. The cell in row 1, column 1 starts at x 210 and
            // y 452, between the rules at y 470 and 440, and its width of 30 ends at 240, short of
            // the rule at 300.
            doc.items.push_back(word(cells[r][c], columns[c] + 10.0f, rows[r] - 18.0f, 30.0f, page, size));
        }
    }
    for (auto& s : ruled_grid(columns, rows, page)) doc.segments.push_back(s);
}

// Writes the text as one line that never wraps, one item per word. A word is 5 wide per character
// with a gap of 3 after it, whatever the font size: "Applicant" covers x 72 to 117 and the next
// word starts at 120. Tests that need several lines call it once for each y.
void add_paragraph(Document& doc, std::uint32_t page, float y, const std::string& text, float size = 10.0f) {
    float x = 72.0f;
    std::istringstream words(text);
    for (std::string w; words >> w;) {
        const float width = 5.0f * static_cast<float>(w.size());
        doc.items.push_back(word(w, x, y, width, page, size));
        x += width + 3.0f;
    }
}

// The same options go to the conversion and to the joining, because settings such as the page
// markers take effect when the pages are joined.
std::string convert(const Document& doc, MarkdownOptions options = {}, const StructRoleMap* roles = nullptr) {
    return joined_markdown(convert_pdf_to_markdown(doc.items, options, doc.rects, doc.segments, {}, roles, {}), options);
}

// Counts matches that do not overlap, and counts them inside longer words too. The searched text
// must not be empty: the position would then never move on and the loop would not end.
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// Makes a single item that is not plain text, at the left edge where add_paragraph starts its
// lines.
TextItem of_kind(TextItemKind kind, std::string text, float y, std::uint32_t page = 1) {
    TextItem item = word(std::move(text), 72.0f, y, 40.0f, page);
    item.kind = kind;
    return item;
}

TEST(PdfToMarkdown, EmptyInputGivesEmptyText) { EXPECT_EQ(convert({}), ""); }

TEST(PdfToMarkdown, ImagesBecomePlaceholdersAndLinksAreDropped) {
    Document doc;
    // The second image has no text of its own and must still leave a placeholder, with nothing
    // after the colon.
    doc.items = {of_kind(TextItemKind::Image, "chart", 600), of_kind(TextItemKind::Image, "", 400),
                 of_kind(TextItemKind::Image, "logo", 300), of_kind(TextItemKind::Link, "https://example.org", 200)};
    const std::string out = convert(doc);
    EXPECT_NE(out.find("![Image: chart](image)"), std::string::npos) << out;
    EXPECT_NE(out.find("![Image: ](image)"), std::string::npos) << out;
    EXPECT_NE(out.find("![Image: logo](image)"), std::string::npos) << out;
    EXPECT_EQ(out.find("example.org"), std::string::npos) << out;

    MarkdownOptions no_images;
    no_images.include_images = false;
    // With images off, only the link is left and it writes nothing, so the result is empty without
    // even a page marker.
    EXPECT_EQ(convert(doc, no_images), "");
}

TEST(PdfToMarkdown, FormFieldsAreText) {
    Document doc;
    add_paragraph(doc, 1, 700, "Applicant name");
    // Placed 20 below the paragraph, as an item of its own kind. Unlike the link in the test
    // above, its text has to reach the output.
    doc.items.push_back(of_kind(TextItemKind::FormField, "Jane", 680));
    const std::string out = convert(doc);
    EXPECT_NE(out.find("Jane"), std::string::npos) << out;
}

TEST(PdfToMarkdown, PageMarkersBeforeEachPageWithLines) {
    Document doc;
    add_paragraph(doc, 1, 700, "First page text.");
    // Page 2 gets no items at all, so the numbering has to jump from 1 to 3 without a marker in
    // between.
    add_paragraph(doc, 3, 700, "Third page text.");
    const std::string out = convert(doc);
    EXPECT_NE(out.find("<!-- Page 1 -->"), std::string::npos) << out;
    EXPECT_EQ(out.find("<!-- Page 2 -->"), std::string::npos) << out;
    EXPECT_LT(out.find("<!-- Page 1 -->"), out.find("<!-- Page 3 -->")) << out;
}

// Items may come in any page order: each page's tables and text are found
// from its own items whether they arrive together or mixed with others.
TEST(PdfToMarkdown, PagesMixedInTheInputReadAsIfInOrder) {
    Document ordered;
    add_paragraph(ordered, 1, 700, "Opening words of the first page.");
    add_ruled_table(ordered, 1, {{"Name", "Size"}, {"alpha", "10"}, {"beta", "20"}});
    add_paragraph(ordered, 2, 700, "The second page follows on here.");
    add_ruled_table(ordered, 2, {{"Key", "Value"}, {"gamma", "30"}, {"delta", "40"}});
    // The copy keeps the segments as they are; only the order of the items changes.
    Document mixed = ordered;
    mixed.items.clear();
    std::vector<TextItem> first;
    std::vector<TextItem> second;
    for (const auto& item : ordered.items) (item.page == 1 ? first : second).push_back(item);
    // Takes one item of page 2, then one of page 1, so the page changes at nearly every step while
    // the order within each page stays the same. The longer page supplies the rest once the other
    // has run out.
    for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        if (i < second.size()) mixed.items.push_back(second[i]);
        if (i < first.size()) mixed.items.push_back(first[i]);
    }
    const std::string expected = convert(ordered);
    // Makes sure that both tables were recognised in the first place; otherwise two results that
    // both lack them would still compare equal.
    EXPECT_NE(expected.find("|alpha|10|"), std::string::npos) << expected;
    EXPECT_NE(expected.find("|gamma|30|"), std::string::npos) << expected;
    EXPECT_EQ(convert(mixed), expected);
}

TEST(PdfToMarkdown, RoleMapGoesOnFromHalfCoverage) {
    // Four lines; the title and one other line carry tagged ids.
    auto doc_with = [](bool second_tagged) {
        Document doc;
        add_paragraph(doc, 1, 700, "Annual");
        add_paragraph(doc, 1, 650, "Body");
        add_paragraph(doc, 1, 630, "More");
        add_paragraph(doc, 1, 610, "Last");
        // Each paragraph is a single word, so the item index is also the line index: item 0 is the
        // title and item 1 the line "Body".
        doc.items[0].mcid = 1;
        if (second_tagged) doc.items[1].mcid = 2;
        return doc;
    };
    StructRoleMap roles;
    roles[1][1] = StructRole::H1;
    roles[1][2] = StructRole::P;
    // All four lines share one font size, so the heading can come from the H1 role. Two tagged
    // lines of four are enough for the roles to count, one of four is not.
    EXPECT_NE(convert(doc_with(true), {}, &roles).find("# Annual"), std::string::npos);   // 2 of 4
    EXPECT_EQ(convert(doc_with(false), {}, &roles).find("# Annual"), std::string::npos);  // 1 of 4
}

// Every word of the items appears in the Markdown exactly as often as the
// items carry it.
void expect_each_word_once(const Document& doc, const std::string& markdown) {
    // Words are counted first because a text may repeat them: "the" stands in two paragraphs of
    // the test that uses this and must appear twice. The search is case-sensitive, so "page" does
    // not match the "Page" of a marker.
    std::map<std::string, std::size_t> expected;
    for (const auto& item : doc.items) ++expected[item.text];
    for (const auto& [w, count] : expected) {
        EXPECT_EQ(occurrences(markdown, w), count) << "word " << w << " in\n" << markdown;
    }
}

TEST(PdfToMarkdown, ContinuedTableWithRepeatedHeaderIsOneTable) {
    Document doc;
    add_ruled_table(doc, 1, {{"Name", "Qty"}, {"apples", "11"}, {"pears", "12"}});
    // Same column positions and same header row as on page 1, which is what lets the second grid
    // continue the first.
    add_ruled_table(doc, 2, {{"Name", "Qty"}, {"plums", "13"}, {"figs", "14"}});
    const std::string out = convert(doc);
    EXPECT_EQ(occurrences(out, "Name"), 1u) << out;
    // A second separator row would mean that a new table was begun on page 2, even if its header
    // words had been dropped.
    EXPECT_EQ(occurrences(out, "|---|---|"), 1u) << out;
    for (const char* w : {"apples", "pears", "plums", "figs"}) EXPECT_EQ(occurrences(out, w), 1u) << out;
    EXPECT_LT(out.find("pears"), out.find("plums")) << out;
}

TEST(PdfToMarkdown, NoWordTwiceWithTablesAndText) {
    Document doc;
    add_paragraph(doc, 1, 720, "Introduction words precede the table");
    add_ruled_table(doc, 1, {{"Code", "Price"}, {"alpha", "101"}, {"beta", "102"}, {"gamma", "103"}});
    // The grid has four rows and ends at y 380, so this paragraph lies 80 below its last rule.
    add_paragraph(doc, 1, 300, "Closing remarks follow the table");
    add_paragraph(doc, 2, 720, "Second page prose only");
    const std::string out = convert(doc);
    expect_each_word_once(doc, out);
    // The paragraph after the table is not read as one of its rows.
    EXPECT_NE(out.find("|\n\nClosing"), std::string::npos) << out;
}

TEST(PdfToMarkdown, TheRunningTextIsJudgedByItsOwnSizeNotByTheTablesCells) {
    // The table's cells, at 9 pt, outnumber the words of the 12 pt running
    // text: the document's body size by items is 9, but the text written
    // around the table is body text, not a heading 1.33 times the body.
    Document doc;
    for (int line = 0; line < 4; ++line) {
        add_paragraph(doc, 1, 720.0f - 14.0f * static_cast<float>(line), "Annual figures of the regions follow below", 12.0f);
    }
    // Nine rows of four make 36 cells at 9 pt, against 28 words in the four lines at 12 pt.
    std::vector<std::vector<std::string>> cells{{"Region", "Year", "Count", "Share"}};
    for (const char* region : {"north", "south", "east", "west", "centre", "coast", "hills", "plain"}) {
        cells.push_back({region, "2024", "118", "0.25"});
    }
    add_ruled_table(doc, 1, cells, 9.0f);
    const std::string out = convert(doc);
    EXPECT_EQ(out.find('#'), std::string::npos) << out;
    EXPECT_EQ(occurrences(out, "Annual figures of the regions follow below"), 4u) << out;
    EXPECT_NE(out.find("|plain|2024|118|0.25|"), std::string::npos) << out;
}

TEST(PdfToMarkdown, AreaSplitPageComesLastAndNoItemTwice) {
    synthetic::Builder builder(3);
    builder.page(1, synthetic::PageKind::AreaSplit);
    builder.page(2, synthetic::PageKind::Prose);
    builder.item("nearsplit", 279, 450, 30, 1);
    builder.item("pastsplit", 281, 430, 30, 1);
    // NaN compares false with every number, so the word is neither left nor right of any position.
    // It must still be written once.
    builder.item("nowhere", std::nanf(""), 410, 30, 1);
    const auto& doc = builder.document();
    const std::string out =
        joined_markdown(convert_pdf_to_markdown(doc.items, {}, doc.rects, doc.segments, {}, nullptr, {}), {});
    // Page 1 was added first and has the lower number, yet its marker has to follow that of page
    // 2.
    EXPECT_LT(out.find("<!-- Page 2 -->"), out.find("<!-- Page 1 -->")) << out;
    for (const auto& item : doc.items) EXPECT_EQ(occurrences(out, item.text), 1u) << item.text;
}

// Every page kind alone, then mixed documents: each unique word of the items
// is written exactly once.
TEST(PdfToMarkdown, EveryWordOnceOnSyntheticPages) {
    for (int kind = 0; kind < synthetic::kPageKinds; ++kind) {
        synthetic::Builder builder(7);
        builder.page(1, static_cast<synthetic::PageKind>(kind));
        // The same kind on two pages in a row also brings in whatever the converter does across a
        // page change.
        builder.page(2, static_cast<synthetic::PageKind>(kind));
        const auto& doc = builder.document();
        const std::string out =
            joined_markdown(convert_pdf_to_markdown(doc.items, {}, doc.rects, doc.segments, {}, nullptr, {}), {});
        SCOPED_TRACE("page kind " + std::to_string(kind));
        for (const auto& item : doc.items) EXPECT_EQ(occurrences(out, item.text), 1u) << item.text << "\n" << out;
    }
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        const synthetic::Document doc = synthetic::document(20, seed);
        // Calls the converter directly, since convert takes the Document of this file and not the
        // synthetic one.
        const std::string out =
            joined_markdown(convert_pdf_to_markdown(doc.items, {}, doc.rects, doc.segments, {}, nullptr, {}), {});
        for (const auto& item : doc.items) EXPECT_EQ(occurrences(out, item.text), 1u) << item.text << " seed " << seed;
    }
}

}  // namespace
}  // namespace folioscope

/*
 * Builds small documents in memory, exports each to DoclingDocument JSON and checks the text by
 * exact substrings, so member order and the absence of spaces are part of what is tested.
 * docling_text unwraps the export result, and between cuts out the stretch of JSON under test.
 * References such as "#/texts/0" are positions in the top-level arrays, so the expected numbers
 * depend on the order in which the exporter emits items. Adding a block to a test input therefore
 * shifts the references that come after it.
 */
#include "markdown/docling_export.hpp"

#include <gtest/gtest.h>

#include "render_ir_fixtures.hpp"

namespace quorvane {
namespace {

using namespace fixtures;

// Documents of these tests are far within the output budget.
std::string docling_text(const DocumentIr& document) { return export_docling(document).value(); }

// The members after "name" up to "groups", for documents whose roots matter.
std::string between(const std::string& json, std::string_view from, std::string_view to) {
    // The result begins with `from` itself and stops just before `to`, so expected strings have to
    // repeat the opening member name but not the closing one.
    std::size_t start = json.find(from);
    // The search for `to` begins at `start`, so an earlier occurrence of the same text is passed
    // over. When `from` was not found, start is npos and this search finds nothing either.
    std::size_t end = json.find(to, start);
    // Both positions are checked before substr, which throws when its start lies past the end. The
    // placeholder turns a missing marker into an ordinary failed comparison that prints the
    // expected text.
    if (start == std::string::npos || end == std::string::npos) return "<missing>";
    return json.substr(start, end - start);
}

// The one test that compares a complete export. It pins the top-level member order and the members
// that stay present when empty, so a new or moved member shows up here first.
TEST(DoclingExport, SingleParagraphDocumentIsExact) {
    EXPECT_EQ(docling_text(docx({section("body", {para("Hi")})})),
              R"({"schema_name":"DoclingDocument","version":"1.9.0","name":"document",)"
              R"("furniture":{"self_ref":"#/furniture","children":[],"content_layer":"furniture","name":"_root_","label":"unspecified"},)"
              R"("body":{"self_ref":"#/body","children":[{"$ref":"#/texts/0"}],"content_layer":"body","name":"_root_","label":"unspecified"},)"
              R"("groups":[],"texts":[{"self_ref":"#/texts/0","parent":{"$ref":"#/body"},"children":[],"content_layer":"body",)"
              R"("label":"paragraph","prov":[],"orig":"Hi","text":"Hi"}],"pictures":[],"tables":[],"key_value_items":[],"pages":{}})");
}

// Eleven slides are the smallest run from 1 that gives two-digit keys 10 and 11, which is what
// tells text order from number order.
TEST(DoclingExport, SlidePagesSortAsTextAndTitlesRepeat) {
    std::vector<Slide> slides;
    for (std::uint64_t n = 1; n <= 11; ++n) slides.push_back(Slide{n, std::nullopt, {}, std::nullopt, {}});
    // Title and first paragraph carry the same words on purpose: both must come out as separate
    // text items, with no merging of duplicates.
    slides[0].title = "Intro";
    slides[0].blocks = {para("Intro")};
    std::string json = docling_text(pptx(slides));
    EXPECT_TRUE(json.find(R"("name":"presentation")") != std::string::npos);
    // Page keys sort as strings, giving 1, 10, 11, 2. In numeric order the slice would end right
    // after page 1 and the comparison would fail.
    EXPECT_EQ(between(json, R"("pages":)", R"("2":)"),
              R"("pages":{"1":{"size":{"width":0.0,"height":0.0},"page_no":1},)"
              R"("10":{"size":{"width":0.0,"height":0.0},"page_no":10},)"
              R"("11":{"size":{"width":0.0,"height":0.0},"page_no":11},)");
    // The title is emitted before the slide's blocks, so it takes texts/0 and the paragraph
    // texts/1. The group name joins slide number and title with " - ".
    EXPECT_EQ(between(json, R"("groups":)", R"(,{"self_ref":"#/groups/1")"),
              R"("groups":[{"self_ref":"#/groups/0","parent":{"$ref":"#/body"},"children":[{"$ref":"#/texts/0"},)"
              R"({"$ref":"#/texts/1"}],"content_layer":"body","name":"Slide 1 - Intro","label":"section"})");
    EXPECT_NE(json.find(R"("label":"title","prov":[],"orig":"Intro")"), std::string::npos);
    EXPECT_NE(json.find(R"("label":"paragraph","prov":[],"orig":"Intro")"), std::string::npos);
    // Without a title the group name is the number part alone, with no trailing dash.
    EXPECT_NE(json.find(R"("name":"Slide 2","label":"section")"), std::string::npos);
}

TEST(DoclingExport, SlideNotesAndComments) {
    // The note paragraph becomes texts/0, which is why the two comments are expected at texts/1
    // and texts/2. One comment has an empty author and the other a named one, to cover both text
    // forms.
    Slide slide{1, std::nullopt, {}, std::vector<Paragraph>{para("note")},
                {Comment{"1", "", "ok"}, Comment{"2", "Ann", "ok"}}};
    std::string json = docling_text(pptx({slide}));
    EXPECT_NE(json.find(R"("label":"text","prov":[],"orig":"note")"), std::string::npos);
    // Comments get a group of their own nested in the slide's group: its parent is groups/0, not
    // the body.
    EXPECT_NE(json.find(R"({"self_ref":"#/groups/1","parent":{"$ref":"#/groups/0"},"children":[{"$ref":"#/texts/1"},)"
                        R"({"$ref":"#/texts/2"}],"content_layer":"body","name":"comments","label":"section"})"),
              std::string::npos);
    // An empty author leaves the comment text bare, while "Ann" is put in front with a colon and a
    // space.
    EXPECT_NE(json.find(R"("label":"footnote","prov":[],"orig":"ok","text":"ok")"), std::string::npos);
    EXPECT_NE(json.find(R"("label":"footnote","prov":[],"orig":"Ann: ok","text":"Ann: ok")"), std::string::npos);
}

TEST(DoclingExport, SectionsGoToBodyFurnitureOrGroups) {
    Table furniture_table = table({{"t"}});
    // Text numbers run across all sections in document order: b is 0, h is 1, f is 2 and n is 3.
    // Body and furniture thus share one numbering, and neither list has to be contiguous.
    std::string json = docling_text(docx({section("body", {para("b")}), section("header1", {para("h"), furniture_table}),
                                            section("footer1", {para("f")}, {Comment{"1", "", "dropped"}}),
                                            section("footnotes", {para("n")}), section("head", {})}));
    EXPECT_EQ(between(json, R"("furniture":)", R"(,"body")"),
              R"("furniture":{"self_ref":"#/furniture","children":[{"$ref":"#/texts/1"},{"$ref":"#/tables/0"},)"
              R"({"$ref":"#/texts/2"}],"content_layer":"furniture","name":"_root_","label":"unspecified"})");
    // Only the "body" section puts its blocks directly under the body. "footnotes" and "head" each
    // become a group there, and "head" shows that a name merely resembling a header does not go to
    // furniture.
    EXPECT_EQ(between(json, R"("body":)", R"(,"groups")"),
              R"("body":{"self_ref":"#/body","children":[{"$ref":"#/texts/0"},{"$ref":"#/groups/0"},)"
              R"({"$ref":"#/groups/1"}],"content_layer":"body","name":"_root_","label":"unspecified"})");
    EXPECT_NE(json.find(R"("parent":{"$ref":"#/furniture"},"children":[],"content_layer":"furniture","label":"page_header")"),
              std::string::npos);
    EXPECT_NE(json.find(R"("content_layer":"furniture","label":"page_footer","prov":[],"orig":"f")"), std::string::npos);
    EXPECT_NE(json.find(R"("content_layer":"furniture","label":"table")"), std::string::npos);
    // Comments on the footer section are left out of the export, unlike slide comments.
    EXPECT_EQ(json.find("dropped"), std::string::npos);
    EXPECT_NE(json.find(R"("name":"footnotes","label":"section")"), std::string::npos);
    // This section has no blocks, yet its group is still written.
    EXPECT_NE(json.find(R"("name":"head","label":"section")"), std::string::npos);
}

TEST(DoclingExport, RaggedTableCellsAndCaption) {
    // The rows hold two, three and one cells, so the export must cope with rows both longer and
    // shorter than the first.
    Table ragged = table({{"a", "b"}, {"c", "d", "e"}, {"f"}});
    ragged.caption = "Cap";
    // A second paragraph in the same cell is joined to the first by a newline, which the JSON
    // shows as the escape in "b\nb2".
    ragged.rows[0][1].content.push_back(para("b2"));
    std::string json = docling_text(docx({section("body", {ragged, table({{"x"}})})}));
    // The caption is a text item of its own, placed before its table among the body's children.
    EXPECT_EQ(between(json, R"("body":)", R"(,"groups")"),
              R"("body":{"self_ref":"#/body","children":[{"$ref":"#/texts/0"},{"$ref":"#/tables/0"},)"
              R"({"$ref":"#/tables/1"}],"content_layer":"body","name":"_root_","label":"unspecified"})");
    // Six cells are expected, 2 + 3 + 1, with no padding for short rows. End offsets are
    // exclusive, so "e" spans columns 2 to 3, although num_cols stays 2, the width of the first
    // row. Only cells of row 0 are marked as column headers.
    EXPECT_EQ(between(json, R"({"self_ref":"#/tables/0")", R"({"self_ref":"#/tables/1")"),
              R"({"self_ref":"#/tables/0","parent":{"$ref":"#/body"},"children":[],"content_layer":"body","label":"table",)"
              R"("prov":[],"data":{"table_cells":[)"
              R"({"row_span":1,"col_span":1,"start_row_offset_idx":0,"end_row_offset_idx":1,"start_col_offset_idx":0,"end_col_offset_idx":1,"text":"a","column_header":true,"row_header":false,"row_section":false},)"
              R"({"row_span":1,"col_span":1,"start_row_offset_idx":0,"end_row_offset_idx":1,"start_col_offset_idx":1,"end_col_offset_idx":2,"text":"b\nb2","column_header":true,"row_header":false,"row_section":false},)"
              R"({"row_span":1,"col_span":1,"start_row_offset_idx":1,"end_row_offset_idx":2,"start_col_offset_idx":0,"end_col_offset_idx":1,"text":"c","column_header":false,"row_header":false,"row_section":false},)"
              R"({"row_span":1,"col_span":1,"start_row_offset_idx":1,"end_row_offset_idx":2,"start_col_offset_idx":1,"end_col_offset_idx":2,"text":"d","column_header":false,"row_header":false,"row_section":false},)"
              R"({"row_span":1,"col_span":1,"start_row_offset_idx":1,"end_row_offset_idx":2,"start_col_offset_idx":2,"end_col_offset_idx":3,"text":"e","column_header":false,"row_header":false,"row_section":false},)"
              R"({"row_span":1,"col_span":1,"start_row_offset_idx":2,"end_row_offset_idx":3,"start_col_offset_idx":0,"end_col_offset_idx":1,"text":"f","column_header":false,"row_header":false,"row_section":false}],)"
              R"("num_rows":3,"num_cols":2},"captions":[{"$ref":"#/texts/0"}]},)");
    EXPECT_NE(json.find(R"("num_rows":1,"num_cols":1}}])"), std::string::npos) << "no captions member without caption";
}

// With no rows to measure, the column count comes from the two headers, and the headers themselves
// produce no cells.
TEST(DoclingExport, TableWithoutRowsTakesHeaderCount) {
    Table empty;
    empty.headers = {"A", "B"};
    std::string json = docling_text(docx({section("body", {empty})}));
    EXPECT_NE(json.find(R"("data":{"table_cells":[],"num_rows":0,"num_cols":2})"), std::string::npos);
}

TEST(DoclingExport, SheetsWithFormulasAndHyperlinks) {
    // The quote in the name checks JSON escaping. The three links cover text with target, target
    // alone, and neither.
    Sheet sheet{"S\"1", {table({{"v"}})}, {{"C4", "SUM(A1)"}},
                {Hyperlink{"site", "http://x", std::nullopt}, Hyperlink{"", "http://y", std::nullopt},
                 Hyperlink{"", "", std::nullopt}}};
    std::string json = docling_text(xlsx({sheet, Sheet{"Empty", {}, {}, {}}}));
    EXPECT_NE(json.find(R"("name":"spreadsheet")"), std::string::npos);
    // Within a sheet's group the order is tables, then formulas, then links: the formula is
    // texts/0 and the two usable links are texts/1 and texts/2.
    EXPECT_NE(json.find(R"("children":[{"$ref":"#/tables/0"},{"$ref":"#/texts/0"},{"$ref":"#/texts/1"},)"
                        R"({"$ref":"#/texts/2"}],"content_layer":"body","name":"S\"1","label":"section"})"),
              std::string::npos);
    EXPECT_NE(json.find(R"j("orig":"C4 = SUM(A1)")j"), std::string::npos);
    EXPECT_NE(json.find(R"j("orig":"site (http://x)")j"), std::string::npos);
    EXPECT_NE(json.find(R"("orig":"http://y")"), std::string::npos);
    // The link with neither text nor target yields no item, so numbering stops at 2.
    EXPECT_EQ(json.find("#/texts/3"), std::string::npos);
    EXPECT_NE(json.find(R"({"self_ref":"#/groups/1","parent":{"$ref":"#/body"},"children":[],"content_layer":"body","name":"Empty")"),
              std::string::npos);
    EXPECT_NE(docling_text(empty_csv_workbook())
                  .find(R"("groups":[{"self_ref":"#/groups/0","parent":{"$ref":"#/body"},"children":[],)"
                        R"("content_layer":"body","name":"Sheet1","label":"section"}])"),
              std::string::npos);
}

TEST(DoclingExport, PdfPagesAndOtherKindsListsIgnored) {
    DocumentIr document = pdf({{1, "# Title\n"}, {2, ""}});
    // Sections are filled in on a PDF document to show that the kind alone decides which content
    // is exported.
    document.sections = {section("body", {para("ignored")})};
    std::string json = docling_text(document);
    EXPECT_EQ(json.find("ignored"), std::string::npos);
    // A page's Markdown is passed through raw as one text item, heading mark and final newline
    // included. The array closes after it because the empty second page adds no text.
    EXPECT_NE(json.find(R"("texts":[{"self_ref":"#/texts/0","parent":{"$ref":"#/body"},"children":[],)"
                        R"("content_layer":"body","label":"text","prov":[],"orig":"# Title\n","text":"# Title\n"}])"),
              std::string::npos);
    // The empty page is still listed here, so page count and text count can differ.
    EXPECT_NE(json.find(R"("pages":{"1":{"size":{"width":0.0,"height":0.0},"page_no":1},"2":{"size":{"width":0.0,"height":0.0},"page_no":2}}})"),
              std::string::npos);
    // Only the kind is set, so the export must cope with a PDF document that was given no pages.
    DocumentIr bare;
    bare.kind = DocumentKind::Pdf;
    EXPECT_NE(docling_text(bare).find(R"("groups":[],"texts":[],"pictures":[],"tables":[],"key_value_items":[],"pages":{}})"),
              std::string::npos);
}

TEST(DoclingExport, EmptyParagraphsAndLinkTexts) {
    std::string json = docling_text(
        docx({section("body", {para(""), para(""), para_of({link("", "http://t"), link("shown", "http://u")})})}));
    // An empty paragraph keeps its place as an item with empty text instead of being dropped.
    EXPECT_NE(json.find(R"("orig":"","text":""},{"self_ref":"#/texts/1")"), std::string::npos);
    // A link without display text falls back to its target, and one with display text shows only
    // that. The two are joined with nothing between them.
    EXPECT_NE(json.find(R"("orig":"http://tshown")"), std::string::npos);
}

}  // namespace
}  // namespace quorvane

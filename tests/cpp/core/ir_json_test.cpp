/*
 * Compares the exact JSON text of hand-built documents, and the results of the table helpers that
 * name default columns and pad rows, with expected literals. The comparison is byte for byte, so
 * member order, null against an empty list, and the form of numbers are all fixed here. Small
 * builders supply the recurring pieces, and tests change the returned value before they serialise
 * it. Whole documents go through ir_to_json, while the diagnostics tests drive a JsonWriter by
 * hand to reach write_diagnostics_json on its own.
 */
#include "core/ir_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace quorvane {
namespace {

Paragraph text_paragraph(std::string text) { return Paragraph{{Inline{std::move(text)}}}; }

// This is also what padding gives for a table without rows: one column Col1 and one row holding
// one empty cell. NoRowsOrOnlyEmptyRowsGiveOneColumn uses its JSON as the expected value, so a
// change here moves that test too.
Table one_empty_cell_table() {
    Table table;
    table.headers = default_column_names(1);
    table.rows = {{empty_table_cell()}};
    table.synthetic_headers = true;
    return table;
}

// The blocks go into one section without comments. Its name, Body, is spelled out in the expected
// strings of the callers, so the two must change together.
DocumentIr docx_with_blocks(std::vector<Block> blocks) {
    DocumentIr document;
    document.kind = DocumentKind::Docx;
    document.sections.push_back(Section{"Body", std::move(blocks), {}});
    return document;
}

// An empty CSV still yields one sheet, and the lists that do not apply to a workbook are written
// as empty lists rather than left out.
TEST(IrJson, EmptyCsvWorkbook) {
    EXPECT_EQ(ir_to_json(empty_csv_workbook()),
              R"({"kind":"Xlsx","properties":null,"sheets":[{"name":"Sheet1","tables":[],)"
              R"("formulas":[],"hyperlinks":[]}],"slides":[],"sections":[]})");
}

TEST(IrJson, TableOfOneEmptyCellInASheet) {
    // The kind is left unset, so the Xlsx in the expected text also fixes the default kind of a
    // new document.
    DocumentIr document;
    document.sheets.push_back(Sheet{"S", {one_empty_cell_table()}, {{"B3", "A1*2+B1"}}, {}});
    EXPECT_EQ(ir_to_json(document),
              R"({"kind":"Xlsx","properties":null,"sheets":[{"name":"S","tables":[)"
              R"({"caption":null,"headers":["Col1"],"rows":[[{"content":[{"inlines":[{"Text":""}]}]}]],)"
              R"("synthetic_headers":true}],"formulas":[{"cell_ref":"B3","formula":"A1*2+B1"}],)"
              R"("hyperlinks":[]}],"slides":[],"sections":[]})");
}

// Inlines and blocks are written as an object whose single key names the alternative, such as
// Text, Link or Paragraph. A separator has no content, so it is written as a bare string instead.
TEST(IrJson, SectionBlocksWithTextLinkAndSeparator) {
    Paragraph paragraph{{Inline{"See "}, Inline{Hyperlink{"site", "notes.docx", "rId4"}}}};
    auto document = docx_with_blocks({paragraph, Separator{}});
    document.sections[0].comments.push_back(Comment{"0", "Ann", "ok"});
    EXPECT_EQ(ir_to_json(document),
              R"({"kind":"Docx","properties":null,"sheets":[],"slides":[],"sections":[{"name":"Body",)"
              R"("blocks":[{"Paragraph":{"inlines":[{"Text":"See "},{"Link":{"display":"site",)"
              R"("target":"notes.docx","rel_id":"rId4"}}]}},"Separator"],)"
              R"("comments":[{"id":"0","author":"Ann","text":"ok"}]}]})");
}

// A link without a relationship keeps its rel_id key with the value null, and an empty display
// text stays an empty string. Set captions and real headers are covered here as well, where the
// other table tests have a null caption and synthetic headers.
TEST(IrJson, TableBlockCaptionAndLinkWithoutRelationship) {
    Table table = one_empty_cell_table();
    table.caption = "Totals";
    table.synthetic_headers = false;
    table.headers = {"Name"};
    table.rows = {{TableCell{{Paragraph{{Inline{Hyperlink{"", "https://x.org/a", std::nullopt}}}}}}}};
    EXPECT_EQ(ir_to_json(docx_with_blocks({table})),
              R"({"kind":"Docx","properties":null,"sheets":[],"slides":[],"sections":[{"name":"Body",)"
              R"("blocks":[{"Table":{"caption":"Totals","headers":["Name"],"rows":[[{"content":[)"
              R"({"inlines":[{"Link":{"display":"","target":"https://x.org/a","rel_id":null}}]}]}]],)"
              R"("synthetic_headers":false}}],"comments":[]}]})");
}

// Absent and empty must stay distinct. Slide 1 has neither title nor notes and gets null for both,
// slide 2 has a notes list with nothing in it and gets an empty list, and slide 3 has an empty
// title and gets an empty string.
TEST(IrJson, SlideOptionalsAreNullWhenAbsentAndListsWhenPresent) {
    DocumentIr document;
    document.kind = DocumentKind::Pptx;
    document.slides.push_back(Slide{1, std::nullopt, {}, std::nullopt, {}});
    document.slides.push_back(Slide{2, "Plan", {text_paragraph("x")}, std::vector<Paragraph>{}, {}});
    document.slides.push_back(Slide{3, "", {}, std::vector<Paragraph>{text_paragraph("n")}, {}});
    EXPECT_EQ(ir_to_json(document),
              R"({"kind":"Pptx","properties":null,"sheets":[],"slides":[)"
              R"({"number":1,"title":null,"blocks":[],"notes":null,"comments":[]},)"
              R"({"number":2,"title":"Plan","blocks":[{"Paragraph":{"inlines":[{"Text":"x"}]}}],)"
              R"("notes":[],"comments":[]},)"
              R"({"number":3,"title":"","blocks":[],"notes":[{"inlines":[{"Text":"n"}]}],"comments":[]}],)"
              R"("sections":[]})");
}

// Properties that are present but empty give three empty objects, unlike the null written when the
// optional is unset.
TEST(IrJson, PropertiesPresentWithEmptyAndFilledMaps) {
    DocumentIr document;
    document.kind = DocumentKind::Docx;
    document.properties = DocumentProperties{};
    EXPECT_EQ(ir_to_json(document),
              R"({"kind":"Docx","properties":{"core":{},"app":{},"custom":{}},)"
              R"("sheets":[],"slides":[],"sections":[]})");

    document.properties->core["title"] = "Old";
    document.properties->core["title"] = "Q\"3\"";  // a second insert replaces the value
    // Keys are escaped like values: the real tab in this key comes out as a backslash and a t. An
    // entry with an empty value is kept.
    document.properties->custom["a\tb"] = "";
    EXPECT_EQ(ir_to_json(document),
              R"({"kind":"Docx","properties":{"core":{"title":"Q\"3\""},"app":{},)"
              R"("custom":{"a\tb":""}},"sheets":[],"slides":[],"sections":[]})");
}

DocumentIr pdf_document(float confidence, std::vector<std::uint64_t> pages_needing_ocr) {
    DocumentIr document;
    document.kind = DocumentKind::Pdf;
    document.properties = DocumentProperties{};
    // The page count of 7 differs from the two pages added below, which shows that the JSON takes
    // it from the diagnostics and does not count the pages.
    PdfDiagnostics diagnostics{PdfClassification::Mixed, confidence, 7, std::move(pages_needing_ocr),
                               true};
    document.pdf = PdfContent{{PdfPage{1, "# T\n"}, PdfPage{2, ""}}, diagnostics};
    return document;
}

// An unset pdf part drops its key altogether, whereas unset properties are written as null.
// Documents of the other kinds therefore have no pdf member in their JSON.
TEST(IrJson, PdfPartIsTheLastMember) {
    EXPECT_EQ(ir_to_json(pdf_document(0.95f, {2, 5})),
              R"({"kind":"Pdf","properties":{"core":{},"app":{},"custom":{}},"sheets":[],)"
              R"("slides":[],"sections":[],"pdf":{"pages":[{"number":1,"markdown":"# T\n"},)"
              R"({"number":2,"markdown":""}],"diagnostics":{"classification":"Mixed",)"
              R"("confidence":0.95,"page_count":7,"pages_needing_ocr":[2,5],)"
              R"("has_encoding_issues":true}}})");

    auto without_pdf = pdf_document(1.0f, {});
    without_pdf.pdf.reset();
    EXPECT_EQ(ir_to_json(without_pdf),
              R"({"kind":"Pdf","properties":{"core":{},"app":{},"custom":{}},"sheets":[],)"
              R"("slides":[],"sections":[]})");
}

// The diagnostics writer emits its own key followed by an object, so it needs an object already
// open around it. This helper opens and closes that object.
std::string diagnostics_json(const PdfDiagnostics& diagnostics) {
    std::string out;
    JsonWriter json(out);
    json.begin_object();
    write_diagnostics_json(json, diagnostics);
    json.end_object();
    return out;
}

// Whole numbers keep a trailing .0, and NaN, which JSON cannot express, becomes null. The value
// 0.95f must print with the digits of a float; widened to double it would show as
// 0.949999988079071.
TEST(IrJson, DiagnosticsConfidenceAndClassificationForms) {
    struct Case {
        PdfClassification classification;
        float confidence;
        std::string_view confidence_json;
        std::string_view classification_json;
    };
    const Case cases[] = {
        {PdfClassification::TextBased, 0.0f, "0.0", "TextBased"},
        {PdfClassification::Scanned, 1.0f, "1.0", "Scanned"},
        {PdfClassification::ImageBased, 0.95f, "0.95", "ImageBased"},
        {PdfClassification::Mixed, std::numeric_limits<float>::quiet_NaN(), "null", "Mixed"},
    };
    for (const auto& c : cases) {
        const std::string expected = std::string(R"({"diagnostics":{"classification":")") +
                                     std::string(c.classification_json) + R"(","confidence":)" +
                                     std::string(c.confidence_json) +
                                     R"(,"page_count":0,"pages_needing_ocr":[],)"
                                     R"("has_encoding_issues":false}})";
        EXPECT_EQ(diagnostics_json(PdfDiagnostics{c.classification, c.confidence, 0, {}, false}),
                  expected);
    }
}

TEST(IrJson, DiagnosticsFollowEarlierMembersWithAComma) {
    std::string out;
    JsonWriter json(out);
    // The object is left open after its first member, so the diagnostics become the second one and
    // the writer has to put a comma before them.
    json.begin_object().key("fonts").begin_array().end_array();
    // Default diagnostics are used on purpose of the expected text below, which thereby fixes
    // their defaults: TextBased, zero confidence and pages, no OCR list and no encoding issues.
    write_diagnostics_json(json, PdfDiagnostics{});
    json.end_object();
    EXPECT_EQ(out, R"({"fonts":[],"diagnostics":{"classification":"TextBased","confidence":0.0,)"
                   R"("page_count":0,"pages_needing_ocr":[],"has_encoding_issues":false}})");
}

TEST(IrJson, TextsAreEscapedInEveryPosition) {
    // Quote, backslash, tab, U+0001, e-acute, slash and DEL.
    const std::string text = "\"\\\t\x01\xc3\xa9/\x7f";
    // These are the bytes expected in the output: the quote, backslash and tab take two-character
    // escapes and U+0001 takes the six-character form. The e-acute, slash and DEL pass through
    // unchanged.
    const std::string escaped = "\\\"\\\\\\t\\u0001\xc3\xa9/\x7f";
    DocumentIr document;
    document.kind = DocumentKind::Docx;
    document.sections.push_back(Section{text, {text_paragraph(text)}, {Comment{text, "", ""}}});
    EXPECT_EQ(ir_to_json(document),
              R"({"kind":"Docx","properties":null,"sheets":[],"slides":[],"sections":[{"name":")" +
                  escaped + R"(","blocks":[{"Paragraph":{"inlines":[{"Text":")" + escaped +
                  R"("}]}}],"comments":[{"id":")" + escaped + R"(","author":"","text":""}]}]})");
}

// The number is appended without zero padding, so the tenth column is Col10, and a count of zero
// gives an empty list.
TEST(DefaultColumnNames, NumbersColumnsFromOne) {
    EXPECT_TRUE(default_column_names(0).empty());
    EXPECT_EQ(default_column_names(3), (std::vector<std::string>{"Col1", "Col2", "Col3"}));
    const auto ten = default_column_names(10);
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten.back(), "Col10");
}

// Each text becomes a cell with one paragraph. An empty list gives a row without cells, which is
// not the same as a row with one empty cell.
TableRow text_row(std::initializer_list<std::string> texts) {
    TableRow row;
    for (const auto& text : texts) row.push_back(TableCell{{text_paragraph(text)}});
    return row;
}

// The rows have one, three and zero cells, so the width is three. The first row gains two empty
// cells and the third gains three, while the text of the first row stays in the data and the
// headers are generated.
TEST(SyntheticHeaderTable, PadsShortRowsToTheWidestAndKeepsTheFirstRowAsData) {
    const auto table = table_with_synthetic_headers({text_row({"a"}), text_row({"b", "c", "d"}), {}});
    EXPECT_EQ(ir_to_json(docx_with_blocks({table})),
              R"({"kind":"Docx","properties":null,"sheets":[],"slides":[],"sections":[{"name":"Body",)"
              R"("blocks":[{"Table":{"caption":null,"headers":["Col1","Col2","Col3"],"rows":[)"
              R"([{"content":[{"inlines":[{"Text":"a"}]}]},{"content":[{"inlines":[{"Text":""}]}]},)"
              R"({"content":[{"inlines":[{"Text":""}]}]}],)"
              R"([{"content":[{"inlines":[{"Text":"b"}]}]},{"content":[{"inlines":[{"Text":"c"}]}]},)"
              R"({"content":[{"inlines":[{"Text":"d"}]}]}],)"
              R"([{"content":[{"inlines":[{"Text":""}]}]},{"content":[{"inlines":[{"Text":""}]}]},)"
              R"({"content":[{"inlines":[{"Text":""}]}]}]],"synthetic_headers":true}}],"comments":[]}]})");
    // The count includes the padding: three rows times the widest width of three is nine, though
    // just four cells were given.
    EXPECT_EQ(padded_cell_count({text_row({"a"}), text_row({"b", "c", "d"}), {}}), 9u);
}

// Both dimensions have a minimum of one. No rows and a single row without cells give the same
// one-cell table, while two such rows stay two rows of one empty cell each.
TEST(SyntheticHeaderTable, NoRowsOrOnlyEmptyRowsGiveOneColumn) {
    const std::string one_empty_cell = ir_to_json(docx_with_blocks({one_empty_cell_table()}));
    EXPECT_EQ(ir_to_json(docx_with_blocks({table_with_synthetic_headers({})})), one_empty_cell);
    EXPECT_EQ(ir_to_json(docx_with_blocks({table_with_synthetic_headers({{}})})), one_empty_cell);
    EXPECT_EQ(padded_cell_count({}), 1u);
    EXPECT_TRUE(table_with_synthetic_headers({{}, {}}) ==
                (Table{std::nullopt, {"Col1"}, {{empty_table_cell()}, {empty_table_cell()}}, true}));
}

}  // namespace
}  // namespace quorvane

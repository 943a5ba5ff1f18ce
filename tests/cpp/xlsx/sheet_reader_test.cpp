// The worksheet grid: its rectangle, its bounds, trimming, and the tables JSON
// written straight from grids against the IR's own JSON writer.
#include <gtest/gtest.h>

#include <string>

#include "core/ir_json.hpp"
#include "core/limits.hpp"
#include "core/output_budget.hpp"
#include "core/package_writer.hpp"
#include "xlsx/column_letters.hpp"
#include "xlsx/sheet_reader.hpp"
#include "xlsx/table_ir.hpp"

namespace quorvane {
namespace {

// Builds small workbooks in memory and reads them back, so that the XML under test stands beside
// the values expected of it. workbook_with wraps sheet data in a package of one sheet, and
// read_grid opens that package, loads its context and returns the grid alone. The grid tests check
// the rectangle, its bound, text lifetime and trimming. The tables tests compare the directly
// written JSON with ir_to_json over a document built by hand or by xlsx_tables_document.
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook of one sheet "S" whose sheetData holds `sheet_data`.
ByteBuffer workbook_with(const std::string& sheet_data, const std::string& shared_strings = {}) {
    PackageWriter writer;
    writer.add_default("xml", "application/xml");
    writer.add_package_relationship(
        {"rId1", std::string(kRel) + "/officeDocument", "xl/workbook.xml", std::nullopt});
    const std::string workbook = std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
                                 "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    EXPECT_TRUE(writer.write_part("xl/workbook.xml", std::string_view(workbook)).has_value());
    // The target is relative to the folder of xl/workbook.xml, so it names the part written below
    // as xl/worksheets/sheet1.xml, the path read_grid asks for.
    EXPECT_TRUE(writer
                    .write_part_relationships("xl/workbook.xml",
                                              {{"rId1", std::string(kRel) + "/worksheet",
                                                "worksheets/sheet1.xml", std::nullopt}})
                    .has_value());
    const std::string sheet = std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData>" + sheet_data +
                              "</sheetData></worksheet>";
    EXPECT_TRUE(writer.write_part("xl/worksheets/sheet1.xml", std::string_view(sheet)).has_value());
    // The workbook's relationships list only the sheet, so a test that passes shared strings
    // relies on the reader finding this part without one.
    if (!shared_strings.empty()) {
        EXPECT_TRUE(writer.write_part("xl/sharedStrings.xml", std::string_view(shared_strings)).has_value());
    }
    return *std::move(writer).finish_package();
}

// The row carries no number, so the cell's own reference places it; two calls for A1 and B1 give
// two row elements for the same row. The value goes in unescaped and must already be valid XML.
std::string cell(const std::string& ref, const std::string& value) {
    return "<row><c r=\"" + ref + "\"><v>" + value + "</v></c></row>";
}

struct ReadGrid {
    Package package;
    WorkbookContext context;
    SheetGrid grid;
};

SheetGrid read_grid(const ByteBuffer& bytes) {
    auto package = open_package(Bytes(bytes));
    EXPECT_TRUE(package.has_value());
    auto context = load_workbook_context(*package);
    EXPECT_TRUE(context.has_value());
    auto grid = read_worksheet(*package, "xl/worksheets/sheet1.xml", *context, false);
    EXPECT_TRUE(grid.has_value()) << (grid ? "" : package_error_text(grid.error()));
    // A failed read has been recorded by then, and the caller goes on with an empty grid.
    return grid ? std::move(*grid) : SheetGrid{};
}

TEST(SheetGrid, DenseUpToTheBoundThenSparse) {
    // 2,000,000 rows by 1 column is exactly dense_grid_cells, so the bound itself still counts as
    // dense and the unwritten rows between read as empty text.
    const SheetGrid dense = read_grid(workbook_with(cell("A1", "1") + cell("A2000000", "2")));
    EXPECT_EQ(dense.row_count(), 2'000'000u);
    EXPECT_EQ(dense.column_count(), 1u);
    EXPECT_EQ(dense.cell(1'999'999, 0), "2");
    EXPECT_EQ(dense.cell(1, 0), "");

    // One row more passes the bound: only the two occupied rows stay, and index 1 now means sheet
    // row 2,000,001.
    const SheetGrid sparse = read_grid(workbook_with(cell("A1", "1") + cell("A2000001", "2")));
    EXPECT_EQ(sparse.row_count(), 2u);
    EXPECT_EQ(sparse.cell(1, 0), "2");
}

TEST(SheetGrid, TextsOutliveThePackageAndContext) {
    SheetGrid grid;
    {
        // Three sources of text: a shared string, a plain value and one whose entity must be
        // decoded. The bytes die with this scope, the package and context already inside
        // read_grid, so the grid may not point into them.
        const ByteBuffer bytes = workbook_with(
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2</v></c>"
            "<c r=\"C1\" t=\"str\"><v>a&amp;b</v></c></row>",
            std::string("<sst xmlns=\"") + kMain + "\"><si><t>shared</t></si></sst>");
        grid = read_grid(bytes);
    }
    ASSERT_EQ(grid.column_count(), 3u);
    EXPECT_EQ(grid.cell(0, 0), "shared");
    EXPECT_EQ(grid.cell(0, 1), "2");
    EXPECT_EQ(grid.cell(0, 2), "a&b");
}

TEST(SheetGrid, Truncate) {
    SheetGrid grid = read_grid(workbook_with(
        "<row r=\"1\"><c r=\"A1\"><v>a</v></c><c r=\"C1\"><v>c</v></c></row>" + cell("B2", "b")));
    // The rectangle A1:C2 has 2 rows of 3 columns; this keeps A1 and the empty B1 and drops "c"
    // and "b".
    grid.truncate(1, 2);
    ASSERT_EQ(grid.row_count(), 1u);
    ASSERT_EQ(grid.column_count(), 2u);
    EXPECT_EQ(grid.row(0)[0], "a");
    EXPECT_EQ(grid.row(0)[1], "");
    // Without rows the column count falls to 0 too, although 2 are asked for.
    grid.truncate(0, 2);
    EXPECT_EQ(grid.row_count(), 0u);
    EXPECT_EQ(grid.column_count(), 0u);
}

// The tables JSON of a workbook equals the IR built from its grid and
// written by the IR's own writer.
TEST(TablesJson, EqualsTheIrJsonOfTheSameDocument) {
    // The occupied rectangle is B2:D4, 3 by 3 with an empty middle row. The text in D2 holds a
    // quote, a backslash and a tab, which JSON must escape.
    const ByteBuffer bytes = workbook_with(
        "<row r=\"2\"><c r=\"B2\"><f> =A1*2 </f><v>4</v></c><c r=\"D2\" t=\"str\"><v>q\"\\\t/</v></c></row>" +
        cell("C4", "x"));
    auto json = xlsx_tables_ir_json(Bytes(bytes), XlsxReadOptions{});
    ASSERT_TRUE(json.has_value());

    const SheetGrid grid = read_grid(bytes);
    std::vector<TableRow> rows;
    for (std::uint64_t r = 0; r < grid.row_count(); ++r) {
        TableRow row;
        for (std::string_view text : grid.row(r)) {
            // Empty cells also become a paragraph with one empty inline; leaving them out would
            // change the JSON.
            row.push_back(TableCell{{Paragraph{{Inline(std::string(text))}}}});
        }
        rows.push_back(std::move(row));
    }
    Table table = table_with_synthetic_headers(std::move(rows));
    // The caption counts within the grid, not the sheet: B2:D4 gives rows 1–3 and columns A–C,
    // while the formula below keeps its sheet reference B2.
    table.caption = "Table 1 (rows 1\u20133, cols A\u2013" + column_letters(3) + ")";
    DocumentIr document;
    document.sheets.push_back(Sheet{"S", {std::move(table)}, grid.formulas, {}});
    EXPECT_EQ(*json, ir_to_json(document));
    ASSERT_EQ(grid.formulas.size(), 1u);
    EXPECT_EQ(grid.formulas[0].cell_ref, "B2");
    // The stored " =A1*2 " loses its outer spaces and its leading "=".
    EXPECT_EQ(grid.formulas[0].formula, "A1*2");
}

// The tree the Docling road reads is the document the tables JSON writes,
// for an empty sheet, a dense one with a formula and one laid out sparsely.
TEST(TablesDocument, WritesAsTheTablesJson) {
    // A1 to XFD1048576 spans 1,048,576 x 16,384 cells, far past the dense bound, so the last case
    // takes the sparse layout.
    for (const std::string& sheet_data :
         {std::string(), cell("B2", "1") + cell("C3", "x"),
          "<row r=\"1\"><c r=\"A1\"><f>B1</f><v>2</v></c></row>" + cell("XFD1048576", "3")}) {
        const ByteBuffer bytes = workbook_with(sheet_data);
        auto json = xlsx_tables_ir_json(Bytes(bytes), XlsxReadOptions{});
        auto document = xlsx_tables_document(Bytes(bytes), 1);
        ASSERT_TRUE(json.has_value() && document.has_value()) << sheet_data;
        EXPECT_EQ(ir_to_json(*document), *json) << sheet_data;
    }
}

// Cells that would write more than the output budget (their markup and
// their text as JSON) are refused before the tree holds them.
TEST(TablesDocument, RefusesCellsPastTheOutputBudget) {
    const ByteBuffer bytes = workbook_with(cell("A1", "1") + cell("B1", "2"));
    // The second argument is charged once per cell, on top of the text: two cells of one byte each
    // come to 2 * (output_bytes / 2) + 2.
    auto document = xlsx_tables_document(Bytes(bytes), limits::output_bytes / 2);
    ASSERT_FALSE(document.has_value());
    EXPECT_EQ(package_error_text(document.error()),
              "XML parse error: " + output_too_large_text(2 * (limits::output_bytes / 2) + 2));
    // One byte less per cell cancels the two text bytes, and a total of 2 * (output_bytes / 2)
    // still fits.
    EXPECT_TRUE(xlsx_tables_document(Bytes(bytes), limits::output_bytes / 2 - 1).has_value());
}

TEST(ColumnLetters, Cases) {
    // The letters have no zero digit, so the cases sit where the length or the leading letter
    // changes: 702 is the last two-letter column and 703 the first of three. XFD is 24 * 676 + 6 *
    // 26 + 4 = 16384.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [number, letters] : cases) EXPECT_EQ(column_letters(number), letters);
}

}  // namespace
}  // namespace quorvane

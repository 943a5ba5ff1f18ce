// The CSV document and its JSON written straight from the records must be
// the same document that the IR's own JSON writer gives.
#include <gtest/gtest.h>

#include "core/ir_json.hpp"
#include "xlsx/csv.hpp"

namespace quorvane {
namespace {

TEST(CsvDocument, DirectJsonEqualsTheIrJson) {
    // Besides empty input, these mix short rows, doubled quotes, a byte order mark, a control
    // character, blank lines, a lone "=", semicolons, CRLF and a last record without a newline.
    const char* inputs[] = {
        "",
        "a,b,c\nd\n=SUM(A1:A3),\"x\"\"y\"\n",
        "\xef\xbb\xbf\"q\tw\",\x01,/\\\n\n\n=  z  ,=\n",
        "1;2;3\r\n4",
    };
    for (const char* input : inputs) {
        for (bool properties : {false, true}) {
            CsvOptions options;
            options.include_document_properties = properties;
            const Bytes bytes = as_bytes(input);
            auto document = csv_to_document(bytes, options);
            auto json = csv_to_tables_ir_json(bytes, options);
            ASSERT_TRUE(document.has_value() && json.has_value());
            EXPECT_EQ(*json, ir_to_json(*document)) << input;
        }
    }
}

// The widest record has two fields, so "c" and "=1+1" each gain an empty second cell. The formula
// stands in the third row's first column, hence A3, and is stored without its "=".
TEST(CsvDocument, RowsArePaddedAndFormulasCollected) {
    auto document = csv_to_document(as_bytes("a,b\nc\n=1+1"), CsvOptions{});
    ASSERT_TRUE(document.has_value());
    const Table& table = document->sheets.at(0).tables.at(0);
    EXPECT_EQ(table.rows.size(), 3u);
    for (const auto& row : table.rows) EXPECT_EQ(row.size(), 2u);
    EXPECT_EQ(table.rows[1][1], empty_table_cell());
    ASSERT_EQ(document->sheets[0].formulas.size(), 1u);
    EXPECT_EQ(document->sheets[0].formulas[0].cell_ref, "A3");
    EXPECT_EQ(document->sheets[0].formulas[0].formula, "1+1");
}

TEST(CsvDocument, ErrorTexts) {
    // The byte 0xFF cannot occur in UTF-8. The expected text carries the "CSV parse error: "
    // prefix twice.
    auto bad = csv_to_document(as_bytes("\xff"), CsvOptions{});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(csv_error_text(bad.error()),
              "CSV parse error: CSV parse error: record 0 (line 1, field: 0, byte: 0): invalid "
              "utf-8: invalid UTF-8 in field 0 near byte index 0");
    EXPECT_EQ(csv_error_text(CsvError::json("x")), "JSON serialization error: x");
    CsvOptions strict;
    // With flexible off, the one-field second record is an error instead of being padded to two.
    strict.flexible = false;
    EXPECT_FALSE(csv_to_document(as_bytes("a,b\nc\n"), strict).has_value());
}

}  // namespace
}  // namespace quorvane

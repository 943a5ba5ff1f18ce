/*
 * Small helpers for the document tree: names for its enumerators, cells and rectangular tables
 * built from ragged rows, a workbook with one bare sheet, and the plain text of a paragraph.
 * widest_row supplies the column count to both padded_cell_count and table_with_synthetic_headers,
 * so the count agrees with the table built from the same rows.
 */
#include "core/ir.hpp"

#include <algorithm>
#include <array>

namespace quorvane {

namespace {

// Indexed by the enumerator's value, so the order must follow DocumentKind; the next table follows
// PdfClassification in the same way.
constexpr std::array<std::string_view, 4> kDocumentKindNames = {"Xlsx", "Docx", "Pptx", "Pdf"};
constexpr std::array<std::string_view, 4> kClassificationNames = {"TextBased", "Scanned",
                                                                  "ImageBased", "Mixed"};

}  // namespace

std::string_view document_kind_name(DocumentKind kind) {
    return kDocumentKindNames[static_cast<std::size_t>(kind)];
}

std::string_view pdf_classification_name(PdfClassification classification) {
    return kClassificationNames[static_cast<std::size_t>(classification)];
}

std::vector<std::string> default_column_names(std::size_t count) {
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t number = 1; number <= count; ++number) {
        names.push_back("Col" + std::to_string(number));
    }
    return names;
}

TableCell text_table_cell(std::string_view text) {
    TableCell cell;
    cell.content.push_back(Paragraph{{Inline{std::string(text)}}});
    return cell;
}

// An empty cell still holds one paragraph with one empty text, not an empty content list.
TableCell empty_table_cell() { return text_table_cell({}); }

namespace {

std::size_t widest_row(const std::vector<TableRow>& rows) {
    // Starting at 1 gives a column even when there are no rows or only empty ones.
    std::size_t widest = 1;
    for (const auto& row : rows) widest = std::max(widest, row.size());
    return widest;
}

}  // namespace

// Rows of 2 and 3 cells count as 2 * 3 = 6; no rows count as 1 * 1 = 1.
std::uint64_t padded_cell_count(const std::vector<TableRow>& rows) {
    const std::uint64_t row_count = rows.empty() ? 1 : rows.size();
    return row_count * widest_row(rows);
}

Table table_with_synthetic_headers(std::vector<TableRow> rows) {
    if (rows.empty()) rows.emplace_back();
    const std::size_t columns = widest_row(rows);
    const TableCell empty = empty_table_cell();
    // Short rows are filled on the right: rows of 2 and 3 cells both end with 3, under Col1, Col2
    // and Col3.
    for (auto& row : rows) row.resize(columns, empty);
    return Table{std::nullopt, default_column_names(columns), std::move(rows), true};
}

DocumentIr empty_csv_workbook() {
    DocumentIr document;
    document.kind = DocumentKind::Xlsx;
    document.sheets.push_back(Sheet{"Sheet1", {}, {}, {}});
    return document;
}

std::string paragraph_text(const Paragraph& paragraph) {
    std::string text;
    for (const Inline& item : paragraph.inlines) {
        if (const auto* plain = std::get_if<std::string>(&item)) {
            text += *plain;
        } else {
            // A link adds its visible text; its target is dropped.
            text += std::get<Hyperlink>(item).display;
        }
    }
    return text;
}

}  // namespace quorvane

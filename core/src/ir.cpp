#include "core/ir.hpp"

#include <array>

namespace quorvane {

namespace {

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

TableCell empty_table_cell() {
    TableCell cell;
    cell.content.push_back(Paragraph{{Inline{std::string()}}});
    return cell;
}

DocumentIr empty_csv_workbook() {
    DocumentIr document;
    document.kind = DocumentKind::Xlsx;
    document.sheets.push_back(Sheet{"Sheet1", {}, {}, {}});
    return document;
}

}  // namespace quorvane

// Body of the module function `docling_from_bytes`: the format is chosen (by
// name, or from the content) while the interpreter lock is held; reading the
// document and exporting it run without it.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"
#include "bodies/pdf_reader_hook.hpp"
#include "docx/docx_reader.hpp"
#include "markdown/docling_export.hpp"
#include "markdown/pipeline_markdown.hpp"
#include "pptx/pptx_reader.hpp"
#include "xlsx/csv.hpp"
#include "xlsx/workbook.hpp"

namespace quorvane::py {

namespace {

// The document of the chosen format, or the text of the reader's error.
using ReadDocument = std::expected<DocumentIr, std::string>;

template <class Error, class TextOf>
ReadDocument or_error_text(std::expected<DocumentIr, Error> document, TextOf text_of) {
    if (!document) return std::unexpected(text_of(document.error()));
    return std::move(*document);
}

// CSV text is read as one sheet "Sheet1" holding one table, as the Markdown
// path reads it, so that its content is not lost.
ReadDocument read_csv(Bytes content) {
    CsvOptions options;
    options.sheet_name = "Sheet1";
    options.flexible = true;
    options.delimiter = ',';
    return or_error_text(csv_to_document(content, options), csv_error_text);
}

ReadDocument read_pdf(Bytes content) {
    PdfToDocumentIr reader = pdf_document_reader();
    if (reader == nullptr) return std::unexpected(std::string(kPdfNotAvailableMessage));
    return or_error_text(reader(content, false), pdf_error_text);
}

ReadDocument read_document(FileFormat format, Bytes content) {
    switch (format) {
        case FileFormat::Docx: return or_error_text(extract_docx(content), document_error_text);
        case FileFormat::Xlsx: return or_error_text(xlsx_names_only_document(content), ooxml_error_text);
        case FileFormat::Csv: return read_csv(content);
        case FileFormat::Pptx: return or_error_text(extract_pptx(content), ooxml_error_text);
        case FileFormat::Pdf: return read_pdf(content);
    }
    return std::unexpected(std::string(kUnknownFormatNameMessage));
}

}  // namespace

BodyResult docling_from_bytes_body(const BoundArguments& args) {
    auto content = to_document("content", args.get(0));
    if (!content) return std::unexpected(content.error());
    auto format = to_optional_text("format", args.get(1));
    if (!format) return std::unexpected(format.error());
    // Chosen with the lock held: sniffing opens the package while other
    // Python threads wait.
    auto chosen = choose_input_format(*format, Bytes(*content));
    if (!chosen) return library_error_to_value_error(std::move(chosen.error()));

    auto json = without_interpreter_lock([&]() -> std::expected<std::string, std::string> {
        auto document = read_document(*chosen, Bytes(*content));
        if (!document) return std::unexpected(std::move(document.error()));
        return export_docling(*document);
    });
    if (!json) return library_error_to_value_error(std::move(json.error()));
    return to_python_text(*json);
}

}  // namespace quorvane::py

/*
 * Turns the bytes of an input document into Markdown text, or into a readable error text. The
 * format comes from the caller's name or, without one, from the bytes themselves, and a switch
 * hands the content to one helper per format. Docx, pptx, csv and pdf content is first read into a
 * document that render_markdown writes out, while xlsx goes to a renderer of its own. The helpers
 * turn their readers' error types into strings, so callers handle a single error type.
 */
#include "markdown/pipeline_markdown.hpp"

#include "core/file_format.hpp"
#include "core/sniff_format.hpp"
#include "docx/docx_reader.hpp"
#include "markdown/render_markdown.hpp"
#include "markdown/render_spreadsheet.hpp"
#include "pptx/pptx_reader.hpp"
#include "xlsx/csv.hpp"

namespace quorvane {

namespace {

using MarkdownResult = std::expected<std::string, std::string>;

MarkdownResult docx_markdown(Bytes content, const RenderOptions& options) {
    auto document = extract_docx(content);
    if (!document) return std::unexpected(document_error_text(document.error()));
    return render_markdown(*document, options);
}

MarkdownResult pptx_markdown(Bytes content, const RenderOptions& options) {
    auto document = extract_pptx(content);
    if (!document) return std::unexpected(ooxml_error_text(document.error()));
    return render_markdown(*document, options);
}

MarkdownResult csv_markdown(Bytes content, const RenderOptions& options) {
    CsvOptions csv;
    csv.sheet_name = "Sheet1";
    csv.flexible = true;
    // The reader gets the switch too, since render_markdown writes the block only when the
    // document itself holds properties.
    csv.include_document_properties = options.include_document_properties;
    csv.delimiter = ',';
    auto document = csv_to_document(content, csv);
    if (!document) return std::unexpected(csv_error_text(document.error()));
    return render_markdown(*document, options);
}

MarkdownResult xlsx_markdown(Bytes content, const RenderOptions& options) {
    auto markdown = render_xlsx_markdown(content, options);
    if (!markdown) return std::unexpected(ooxml_error_text(markdown.error()));
    // The result has another error type, so the text is moved across rather than copied.
    return std::move(*markdown);
}

MarkdownResult pdf_markdown(Bytes content, const RenderOptions& options, bool force_extract, PdfToDocumentIr pdf_reader) {
    // The reader is a function pointer supplied by the caller; null is answered with a message
    // before anything is called through it.
    if (pdf_reader == nullptr) return std::unexpected(std::string(kPdfNotAvailableMessage));
    auto document = pdf_reader(content, force_extract);
    if (!document) return std::unexpected(pdf_error_text(document.error()));
    return render_markdown(*document, options);
}

}  // namespace

// A given name is binding: an unknown one is an error and does not fall back to looking at the
// bytes.
std::expected<FileFormat, std::string> choose_input_format(const std::optional<std::string>& name, Bytes content) {
    if (!name) return sniff_format(content);
    if (auto format = format_from_name(*name)) return *format;
    return std::unexpected(std::string(kUnknownFormatNameMessage));
}

MarkdownResult render_markdown_from_bytes(Bytes content, const std::optional<std::string>& format,
                                          const RenderOptions& options, bool force_extract,
                                          PdfToDocumentIr pdf_reader) {
    auto chosen = choose_input_format(format, content);
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    switch (*chosen) {
        case FileFormat::Docx: return docx_markdown(content, options);
        case FileFormat::Xlsx: return xlsx_markdown(content, options);
        case FileFormat::Csv: return csv_markdown(content, options);
        case FileFormat::Pptx: return pptx_markdown(content, options);
        case FileFormat::Pdf: return pdf_markdown(content, options, force_extract, pdf_reader);
    }
    // Reached only if the enum holds a value outside the cases above.
    return std::unexpected(std::string(kUnknownFormatNameMessage));
}

}  // namespace quorvane

#include "markdown/pipeline_markdown.hpp"

#include "core/file_format.hpp"
#include "core/sniff_format.hpp"
#include "docx/docx_reader.hpp"
#include "markdown/render_markdown.hpp"
#include "pptx/pptx_reader.hpp"
#include "xlsx/csv.hpp"
#include "xlsx/markdown_pieces.hpp"
#include "xlsx/render.hpp"

namespace quorvane {

namespace {

using MarkdownResult = std::expected<std::string, std::string>;

MarkdownResult docx_markdown(Bytes content, std::uint64_t flags) {
    auto document = extract_docx(content);
    if (!document) return std::unexpected(document_error_text(document.error()));
    return render_markdown(*document, flags);
}

MarkdownResult pptx_markdown(Bytes content, std::uint64_t flags) {
    auto document = extract_pptx(content);
    if (!document) return std::unexpected(ooxml_error_text(document.error()));
    return render_markdown(*document, flags);
}

MarkdownResult csv_markdown(Bytes content, std::uint64_t flags) {
    CsvOptions options;
    options.sheet_name = "Sheet1";
    options.flexible = true;
    options.include_document_properties = render_flag_set(flags, RenderFlag::DocumentProperties);
    options.delimiter = ',';
    auto document = csv_to_document(content, options);
    if (!document) return std::unexpected(csv_error_text(document.error()));
    return render_markdown(*document, flags);
}

MarkdownResult xlsx_markdown(Bytes content, std::uint64_t flags) {
    auto markdown = render_xlsx_markdown(content, flags);
    if (!markdown) return std::unexpected(ooxml_error_text(markdown.error()));
    return std::move(*markdown);
}

MarkdownResult pdf_markdown(Bytes content, std::uint64_t flags, bool force_extract, PdfToDocumentIr pdf_reader) {
    if (pdf_reader == nullptr) return std::unexpected(std::string(kPdfNotAvailableMessage));
    auto document = pdf_reader(content, force_extract);
    if (!document) return std::unexpected(pdf_error_text(document.error()));
    return render_markdown(*document, flags);
}

}  // namespace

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
    std::uint64_t flags = render_flags_word(options);
    switch (*chosen) {
        case FileFormat::Docx: return docx_markdown(content, flags);
        case FileFormat::Xlsx: return xlsx_markdown(content, flags);
        case FileFormat::Csv: return csv_markdown(content, flags);
        case FileFormat::Pptx: return pptx_markdown(content, flags);
        case FileFormat::Pdf: return pdf_markdown(content, flags, force_extract, pdf_reader);
    }
    return std::unexpected(std::string(kUnknownFormatNameMessage));
}

}  // namespace quorvane

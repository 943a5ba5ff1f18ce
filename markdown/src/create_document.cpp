/*
 * Turns Markdown into package bytes by parsing it into one document IR, handing that to the writer
 * the format name selects, and flattening parse and writer errors alike into plain strings.
 */
#include "markdown/create_document.hpp"

#include "core/file_format.hpp"
#include "markdown/docx_writer.hpp"
#include "markdown/parse_markdown.hpp"
#include "markdown/pptx_writer.hpp"
#include "markdown/xlsx_writer.hpp"

namespace quorvane {

namespace {

// Takes the result by value so that its buffer can be moved out; text_of runs only on failure.
template <class Error, class TextOf>
std::expected<ByteBuffer, std::string> with_text(std::expected<ByteBuffer, Error> result, TextOf text_of) {
    if (!result) return std::unexpected(text_of(result.error()));
    return std::move(*result);
}

}  // namespace

std::expected<ByteBuffer, std::string> create_document_from_markdown(std::string_view markdown,
                                                                      std::string_view format) {
    // Parsing comes before the name check, so when both the Markdown and the format are bad, the
    // caller sees the parse error.
    const auto document = parse_markdown(markdown);
    if (!document) return std::unexpected("failed to parse markdown: " + markdown_parse_error_text(document.error()));
    const auto chosen = format_from_name(format);
    if (chosen == FileFormat::Docx) return with_text(write_docx(*document), package_error_text);
    if (chosen == FileFormat::Xlsx) return with_text(write_xlsx(*document), package_error_text);
    if (chosen == FileFormat::Pptx) return with_text(write_pptx(*document), package_error_text);
    // CSV, PDF and unknown names; the argument is quoted as the caller passed it.
    return std::unexpected("format must be one of: docx, xlsx, pptx (got " + std::string(format) + ")");
}

}  // namespace quorvane

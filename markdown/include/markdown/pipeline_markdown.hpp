#pragma once
// The one road from the bytes of a document to Markdown: the format is taken
// from the caller's name or sniffed from the content, the format's reader
// runs, and the result is rendered. Word-processing documents, presentations,
// CSV text and PDF files go through the document IR; spreadsheet packages are
// rendered sheet by sheet from their worksheet grids.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "core/file_format.hpp"
#include "core/ir.hpp"
#include "markdown/render_options.hpp"

namespace quorvane {

// Reads PDF bytes into the document IR. The PDF library sits above this one,
// so the module hands its reader down; without one, PDF input fails with
// kPdfNotAvailableMessage.
using PdfToDocumentIr = std::expected<DocumentIr, PdfError> (*)(Bytes content, bool force_extract);

inline constexpr std::string_view kPdfNotAvailableMessage = "PDF conversion is not available in this build";

// The format of a document: by the caller's name when one is given (the
// content is then not looked at; an unknown name gives the format-name
// message), otherwise sniffed from the content (the sniffer's text on failure).
std::expected<FileFormat, std::string> choose_input_format(const std::optional<std::string>& name, Bytes content);

// The Markdown text, or the display text of the first error (ready to become
// a ValueError). Keeps nothing between calls; safe on any number of threads.
std::expected<std::string, std::string> render_markdown_from_bytes(Bytes content,
                                                                   const std::optional<std::string>& format,
                                                                   const RenderOptions& options, bool force_extract,
                                                                   PdfToDocumentIr pdf_reader);

}  // namespace quorvane

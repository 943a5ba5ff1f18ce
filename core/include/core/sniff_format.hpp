#pragma once
// Recognising a document's format from its content.
#include <expected>
#include <optional>
#include <string>

#include "core/bytes.hpp"
#include "core/file_format.hpp"
#include "core/package.hpp"

namespace quorvane {

inline constexpr std::string_view kUndetectedFormatMessage =
    "Could not detect format from file content (supported: .docx, .xlsx, .csv, .pptx, .pdf; csv requires explicit "
    "format)";

// Pdf when "%PDF-" lies within the first 1024 bytes (find_pdf_header).
// Otherwise the bytes are opened as a package: "word/document.xml" gives Docx,
// "xl/workbook.xml" Xlsx, "ppt/presentation.xml" Pptx, in this order. Never
// Csv. The error is the final text: the package layer's text when the bytes
// do not open as a package, or kUndetectedFormatMessage.
std::expected<FileFormat, std::string> sniff_format(Bytes content);

// The same, keeping the package that was opened to find the format (absent
// for PDF), so that its reader need not open it again.
struct SniffedInput {
    FileFormat format;
    std::optional<Package> package;
};
std::expected<SniffedInput, std::string> sniff_input(Bytes content);

}  // namespace quorvane

#pragma once
// The five input formats and their recognition from a caller's format name.
// (Recognition from content lives with the package layer.)
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane {

enum class FileFormat : std::uint8_t { Docx, Xlsx, Csv, Pptx, Pdf };

// What callers raise when a format name gives no format.
inline constexpr std::string_view kUnknownFormatNameMessage =
    "format must be one of: .docx, .xlsx, .csv, .pptx, .pdf";

// The format's name towards Python: ".docx", ".xlsx", ".csv", ".pptx", ".pdf".
std::string_view format_python_name(FileFormat format);

// Reads a caller's format argument: docx, xlsx, csv, pptx or pdf, ignoring the
// case of ASCII letters, with or without one leading ".", with any Unicode
// white space around it. Any other text gives no format.
std::optional<FileFormat> format_from_name(std::string_view name);

}  // namespace quorvane

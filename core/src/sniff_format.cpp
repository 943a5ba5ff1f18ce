// Format recognition by content: a PDF header, else the main part of a package.
#include "core/sniff_format.hpp"

#include <array>
#include <utility>

#include "core/errors.hpp"
#include "core/package.hpp"
#include "core/pdf_header.hpp"

namespace quorvane {
namespace {

// Tried in this order, so a package holding more than one of these parts takes the first format
// listed.
constexpr std::array<std::pair<std::string_view, FileFormat>, 3> kMainParts{{
    {"word/document.xml", FileFormat::Docx},
    {"xl/workbook.xml", FileFormat::Xlsx},
    {"ppt/presentation.xml", FileFormat::Pptx},
}};

}  // namespace

// The PDF test comes first because it needs only the bytes, while the other formats require the
// package to be opened. The opened package moves into the result, so the caller need not open it
// again; a PDF carries none. A package without a known main part gives the undetected-format
// message.
std::expected<SniffedInput, std::string> sniff_input(Bytes content) {
    if (find_pdf_header(as_text(content))) return SniffedInput{FileFormat::Pdf, std::nullopt};
    auto package = open_package(content);
    if (!package) return std::unexpected(package_error_text(package.error()));
    for (const auto& [part, format] : kMainParts)
        if (has_part(*package, part)) return SniffedInput{format, std::move(*package)};
    return std::unexpected(std::string(kUndetectedFormatMessage));
}

// Goes through the full sniff, opening the package included, and keeps only the format.
std::expected<FileFormat, std::string> sniff_format(Bytes content) {
    auto sniffed = sniff_input(content);
    if (!sniffed) return std::unexpected(std::move(sniffed.error()));
    return sniffed->format;
}

}  // namespace quorvane

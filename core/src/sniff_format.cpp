// Format recognition by content: a PDF header, else the main part of a package.
#include "core/sniff_format.hpp"

#include <array>
#include <utility>

#include "core/errors.hpp"
#include "core/package.hpp"

namespace quorvane {
namespace {

constexpr std::size_t kPdfWindow = 1024;

bool is_pdf_blank(std::uint8_t byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

bool has_pdf_header(Bytes content) {
    const std::size_t window = std::min(content.size(), kPdfWindow);
    std::size_t p = 0;
    if (content.size() >= 3 && content[0] == 0xEF && content[1] == 0xBB && content[2] == 0xBF) p = 3;
    while (p < window && is_pdf_blank(content[p])) ++p;
    return window - std::min(p, window) >= 5 && as_text(content.subspan(p, 5)) == "%PDF-";
}

constexpr std::array<std::pair<std::string_view, FileFormat>, 3> kMainParts{{
    {"word/document.xml", FileFormat::Docx},
    {"xl/workbook.xml", FileFormat::Xlsx},
    {"ppt/presentation.xml", FileFormat::Pptx},
}};

}  // namespace

std::expected<SniffedInput, std::string> sniff_input(Bytes content) {
    if (has_pdf_header(content)) return SniffedInput{FileFormat::Pdf, std::nullopt};
    auto package = open_package(content);
    if (!package) return std::unexpected(opc_error_text(package.error()));
    for (const auto& [part, format] : kMainParts)
        if (has_part(*package, part)) return SniffedInput{format, std::move(*package)};
    return std::unexpected(std::string(kUndetectedFormatMessage));
}

std::expected<FileFormat, std::string> sniff_format(Bytes content) {
    auto sniffed = sniff_input(content);
    if (!sniffed) return std::unexpected(std::move(sniffed.error()));
    return sniffed->format;
}

}  // namespace quorvane

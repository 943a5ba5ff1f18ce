// The PDF road into the document IR.
#include "pdf/pipeline/pdf_to_ir.hpp"

#include <charconv>
#include <map>

#include "core/unicode_text.hpp"
#include "pdf/pipeline/pdf_analysis.hpp"

namespace folioscope {

namespace {

using quorvane::DocumentIr;
using quorvane::PdfPage;

struct PageCutter {
    std::vector<PdfPage> chunks;
    std::string buffer;
    std::uint64_t page = 1;
    bool marker_seen = false;

    void push(bool keep_empty) {
        const std::string_view text = quorvane::trim(buffer);
        if (!text.empty() || keep_empty) chunks.push_back({page, std::string(text)});
        buffer.clear();
    }

    void line(std::string_view text) {
        if (auto number = page_marker_number(text)) {
            if (marker_seen || !quorvane::is_unicode_blank(buffer)) push(true);
            page = *number;
            marker_seen = true;
            return;
        }
        if (!buffer.empty()) buffer += '\n';
        buffer += text;
    }
};

std::vector<PdfPage> cut_at_markers(std::string_view markdown) {
    PageCutter cutter;
    while (!markdown.empty()) {
        const std::size_t end = markdown.find('\n');
        std::string_view line = markdown.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        cutter.line(line);
        markdown.remove_prefix(end == std::string_view::npos ? markdown.size() : end + 1);
    }
    cutter.push(cutter.marker_seen);
    return std::move(cutter.chunks);
}

std::vector<PdfPage> numbered_pages(std::vector<PdfPage> chunks, std::uint64_t page_count) {
    std::map<std::uint64_t, std::string> by_number;
    for (auto& chunk : chunks) by_number.try_emplace(chunk.number, std::move(chunk.markdown));
    std::vector<PdfPage> pages;
    for (std::uint64_t number = 1; number <= page_count; ++number) {
        auto found = by_number.extract(number);
        pages.push_back({number, found ? std::move(found.mapped()) : std::string()});
    }
    for (auto& [number, markdown] : by_number) pages.push_back({number, std::move(markdown)});
    return pages;
}

std::string four_decimals(float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 4);
    return std::string(text, result.ptr);
}

std::string joined_numbers(const std::vector<std::uint32_t>& numbers) {
    std::string text;
    for (const std::uint32_t number : numbers) {
        if (!text.empty()) text += ',';
        text += std::to_string(number);
    }
    return text;
}

quorvane::DocumentProperties analysis_properties(const PdfAnalysis& analysis) {
    quorvane::DocumentProperties properties;
    auto& core = properties.core;
    if (analysis.title) core["title"] = *analysis.title;
    core["classification"] = std::string(quorvane::pdf_classification_name(analysis.classification));
    core["confidence"] = four_decimals(analysis.confidence);
    core["page_count"] = std::to_string(analysis.page_count);
    core["pages_needing_ocr"] = joined_numbers(analysis.pages_needing_ocr);
    core["has_encoding_issues"] = analysis.has_encoding_issues ? "true" : "false";
    return properties;
}

}  // namespace

std::optional<std::uint64_t> page_marker_number(std::string_view line) {
    line = quorvane::trim(line);
    if (line.size() < 7 || !line.starts_with("<!--") || !line.ends_with("-->")) return std::nullopt;
    std::string_view inner = quorvane::trim(line.substr(4, line.size() - 7));
    if (!inner.starts_with("Page ")) return std::nullopt;
    inner.remove_prefix(5);
    if (inner.starts_with('+')) inner.remove_prefix(1);
    if (inner.empty() || inner.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t number = 0;
    const auto result = std::from_chars(inner.data(), inner.data() + inner.size(), number);
    if (result.ec != std::errc() || result.ptr != inner.data() + inner.size()) return std::nullopt;
    return number;
}

std::vector<PdfPage> split_markdown_pages(std::string_view markdown, std::uint64_t page_count) {
    auto chunks = cut_at_markers(markdown);
    const bool numbered = std::any_of(chunks.begin(), chunks.end(), [](const PdfPage& page) { return page.number >= 2; });
    if (!numbered || page_count == 0) return chunks;
    return numbered_pages(std::move(chunks), page_count);
}

std::expected<DocumentIr, quorvane::PdfError> pdf_to_document_ir(std::string_view bytes, bool force_extract,
                                                                 const BcmapsDir& bcmaps) {
    PdfOptions options;
    options.force_extract = force_extract;
    auto analysis = process_pdf(bytes, std::move(options), bcmaps);
    if (!analysis) return std::unexpected(quorvane::PdfError::from(std::move(analysis.error())));
    DocumentIr document;
    document.kind = quorvane::DocumentKind::Pdf;
    document.properties = analysis_properties(*analysis);
    quorvane::PdfContent content;
    if (analysis->markdown) content.pages = split_markdown_pages(*analysis->markdown, analysis->page_count);
    content.diagnostics = analysis_diagnostics(*analysis);
    document.pdf = std::move(content);
    return document;
}

}  // namespace folioscope

// The PDF road into the document IR.
#include "pdf/pipeline/pdf_to_ir.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/unicode_text.hpp"
#include "pipeline/pdf_analysis.hpp"

namespace folioscope {

namespace {

using quorvane::DocumentIr;
using quorvane::PdfPage;

// Sorts the chunks into a map by number, takes 1 to page_count out of it, then appends what is
// left in ascending order. With page_count 3 and chunks 5 and 2, the result is 1 (empty), 2, 3
// (empty), 5.
std::vector<PdfPage> numbered_pages(std::vector<PdfPage> chunks, std::uint64_t page_count) {
    std::map<std::uint64_t, std::string> by_number;
    for (auto& chunk : chunks) by_number.try_emplace(chunk.number, std::move(chunk.markdown));
    std::vector<PdfPage> pages;
    for (std::uint64_t number = 1; number <= page_count; ++number) {
        // Extracting removes the entry, so the loop over the leftovers below cannot add the page a
        // second time.
        auto found = by_number.extract(number);
        pages.push_back({number, found ? std::move(found.mapped()) : std::string()});
    }
    for (auto& [number, markdown] : by_number) pages.push_back({number, std::move(markdown)});
    return pages;
}

std::string four_decimals(float value) {
    char text[64];
    // to_chars ignores the locale, so the separator is a dot everywhere: 0.5 gives "0.5000". It
    // writes no terminating zero; result.ptr marks the end.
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
    // Without a title the key is absent, while the other keys are set for every analysis.
    if (analysis.title) core["title"] = *analysis.title;
    core["classification"] = std::string(quorvane::pdf_classification_name(analysis.classification));
    core["confidence"] = four_decimals(analysis.confidence);
    core["page_count"] = std::to_string(analysis.page_count);
    core["pages_needing_ocr"] = joined_numbers(analysis.pages_needing_ocr);
    core["has_encoding_issues"] = analysis.has_encoding_issues ? "true" : "false";
    return properties;
}

}  // namespace

// The page's text trimmed in place: a page's Markdown moves into the IR
// without a copy.
std::string trimmed(std::string text) {
    const std::string_view kept = quorvane::trim(text);
    const auto start = static_cast<std::size_t>(kept.data() - text.data());
    text.erase(start + kept.size());
    // The front goes last because start + kept.size() is an offset into the untrimmed text. For
    // two spaces, "ab" and a newline, start is 2: the text is cut at 4, then loses its first 2
    // characters.
    text.erase(0, start);
    return text;
}

std::vector<PdfPage> document_pages(std::vector<PageMarkdown> written, std::uint64_t page_count) {
    std::vector<PdfPage> chunks;
    for (PageMarkdown& page : written) {
        std::string text = trimmed(std::move(page.markdown));
        // Tested after trimming, so white space alone counts as empty here. An empty page with a
        // number of its own stays.
        if (page.page == 0 && text.empty()) continue;
        chunks.push_back({page.page == 0 ? 1 : page.page, std::move(text)});
    }
    const bool numbered = std::any_of(chunks.begin(), chunks.end(), [](const PdfPage& page) { return page.number >= 2; });
    // Text that never gets past page 1 is returned as it is, not padded with empty pages up to
    // page_count.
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
    // An analysis without Markdown still yields a document, with properties and diagnostics but no
    // pages.
    if (analysis->markdown) content.pages = document_pages(std::move(*analysis->markdown), analysis->page_count);
    content.diagnostics = analysis_diagnostics(*analysis);
    document.pdf = std::move(content);
    return document;
}

}  // namespace folioscope

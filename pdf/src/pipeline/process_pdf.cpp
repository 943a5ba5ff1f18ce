// The analysis of one PDF file, from its bytes to the PdfAnalysis.
#include <utility>

#include "pdf/pipeline/pdf_analysis.hpp"

namespace folioscope {

namespace {

ClassificationOptions classification_options(const PdfOptions& options) {
    return {options.page_selection, options.min_text_ops, options.text_ratio_threshold};
}

// Scans are not extracted unless the caller forces it.
bool stops_after_detection(PdfClassification classification, const PdfOptions& options) {
    if (options.output_level == OutputLevel::DetectOnly) return true;
    const bool scan = classification == PdfClassification::Scanned || classification == PdfClassification::ImageBased;
    return scan && !options.force_extract;
}

}  // namespace

quorvane::PdfDiagnostics analysis_diagnostics(const PdfAnalysis& analysis) {
    quorvane::PdfDiagnostics diagnostics;
    diagnostics.classification = analysis.classification;
    diagnostics.confidence = analysis.confidence;
    diagnostics.page_count = analysis.page_count;
    diagnostics.pages_needing_ocr.assign(analysis.pages_needing_ocr.begin(), analysis.pages_needing_ocr.end());
    diagnostics.has_encoding_issues = analysis.has_encoding_issues;
    return diagnostics;
}

std::vector<std::uint32_t> processed_pages(std::uint32_t page_count,
                                           const std::optional<std::set<std::uint32_t>>& filter) {
    std::vector<std::uint32_t> pages;
    if (!filter) {
        pages.reserve(page_count);
        for (std::uint32_t page = 1; page <= page_count; ++page) pages.push_back(page);
        return pages;
    }
    for (const std::uint32_t page : *filter) {
        if (page >= 1 && page <= page_count) pages.push_back(page);
    }
    return pages;
}

std::expected<PdfAnalysis, InspectError> analyze_document(LoadedDocument loaded, const PdfOptions& options,
                                                          const BcmapsDir&) {
    auto verdict = classify_document(loaded.document, classification_options(options));
    PdfAnalysis analysis;
    analysis.pages_needing_ocr = std::move(verdict.pages_needing_ocr);
    analysis.title = read_document_title(loaded.document);
    analysis.page_count = loaded.page_count;
    analysis.confidence = verdict.confidence;
    analysis.classification = verdict.classification;
    if (stops_after_detection(analysis.classification, options)) return analysis;
    // Text extraction and Markdown join here once their stages are built.
    return analysis;
}

std::expected<PdfAnalysis, InspectError> process_pdf(std::string_view bytes, PdfOptions options,
                                                     const BcmapsDir& bcmaps) {
    if (auto header = check_pdf_header(bytes); !header) return std::unexpected(std::move(header.error()));
    auto loaded = load_pdf_document(bytes);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    return analyze_document(std::move(*loaded), options, bcmaps);
}

}  // namespace folioscope

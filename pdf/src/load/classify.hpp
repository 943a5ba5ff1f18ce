#pragma once
// Document classification: TextBased, Scanned, ImageBased or Mixed with a
// confidence, decided from the detector statistics of a sample of pages, and
// the list of pages that need OCR (for which some rules look at every page).
#include <cstdint>
#include <vector>

#include "core/ir.hpp"
#include "load/page_stats.hpp"
#include "reader/reader.hpp"

namespace folioscope {

using quorvane::PdfClassification;

// Which pages decide the classification.
struct PageSelection {
    enum class Kind : std::uint8_t { Adaptive, All, Sample, Pages };
    Kind kind = Kind::Sample;
    std::uint32_t count = 8;           // Sample
    std::vector<std::uint32_t> pages;  // Pages

    static PageSelection adaptive() { return {Kind::Adaptive, 8, {}}; }
    static PageSelection all() { return {Kind::All, 8, {}}; }
    static PageSelection sample(std::uint32_t count) { return {Kind::Sample, count, {}}; }
    static PageSelection listed(std::vector<std::uint32_t> pages) { return {Kind::Pages, 8, std::move(pages)}; }
};

// The classification settings of one analysis (the analysis defaults:
// Sample(8), at least 3 text operators, a text-page share of 0.6).
struct ClassificationOptions {
    PageSelection page_selection;
    std::uint32_t min_text_ops = 3;
    float text_ratio_threshold = 0.6f;
};

struct SampledPages {
    std::vector<std::uint32_t> pages;  // ascending page numbers
    bool may_stop_early = false;       // Adaptive only
};

struct DocumentClassification {
    PdfClassification classification = PdfClassification::TextBased;
    float confidence = 0.0f;
    std::vector<std::uint32_t> pages_needing_ocr;  // ascending, no duplicates
};

SampledPages select_pages(const PageSelection& selection, std::uint32_t page_count);

bool is_image_heavy(const PageStats& stats);
bool is_text_page(const PageStats& stats, std::uint32_t min_text_ops);
bool is_scan_page(const PageStats& stats);
bool page_needs_ocr(const PageStats& stats, std::uint32_t min_text_ops);

// Classifies a loaded document from its page list. Never fails; page numbers
// outside the page list are skipped.
DocumentClassification classify_document(const Document& document, const ClassificationOptions& options);

}  // namespace folioscope

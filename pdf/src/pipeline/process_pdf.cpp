// The analysis of one PDF file, from its bytes to the PdfAnalysis.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "core/unicode_text.hpp"
#include "content/text_extraction.hpp"
#include "writer/pdf_to_markdown.hpp"
#include "writer/postprocess.hpp"
#include "pdf/pipeline/process_pdf.hpp"
#include "pipeline/pdf_analysis.hpp"
#include "reader/check_pdf_header.hpp"
#include "structure/struct_tree.hpp"

namespace folioscope {

namespace {

// The second-pass decision looks at this many leading items only.
constexpr std::size_t kSampleItems = 200;
// Markdown this short per processed page marks every processed page for OCR.
constexpr std::size_t kShortMarkdownBytes = 499;
constexpr float kShortBytesPerPage = 50.0f;
constexpr float kGarbledMixedConfidence = 0.95f;

using PageFilter = std::optional<std::unordered_set<std::uint32_t>>;
using Extraction = std::optional<PageExtraction>;

ClassificationOptions classification_options(const PdfOptions& options) {
    return {options.page_selection, options.min_text_ops, options.text_ratio_threshold};
}

bool is_scan(PdfClassification classification) {
    return classification == PdfClassification::Scanned || classification == PdfClassification::ImageBased;
}

// Scans are not extracted unless the caller forces it.
bool stops_after_detection(PdfClassification classification, const PdfOptions& options) {
    if (options.output_level == OutputLevel::DetectOnly) return true;
    return is_scan(classification) && !options.force_extract;
}

PageFilter extraction_filter(const PdfOptions& options) {
    if (!options.page_filter) return std::nullopt;
    return std::unordered_set<std::uint32_t>(options.page_filter->begin(), options.page_filter->end());
}

std::string leading_sample(const PageExtraction& extraction) {
    std::string sample;
    const std::size_t count = std::min(extraction.items.size(), kSampleItems);
    for (std::size_t i = 0; i < count; ++i) sample += extraction.items[i].text;
    return sample;
}

bool blank_sample(const PageExtraction& extraction) { return quorvane::is_unicode_blank(leading_sample(extraction)); }

// Frees a pass's records before the next pass gathers its own, so two
// passes' records are never held at once.
void release(PageExtraction& extraction) { extraction = PageExtraction{}; }

// The text of the document, with a second pass that keeps invisible text
// when the first produced nothing usable. A TextBased document fails with
// its extraction; any other goes on without text when extraction fails.
std::expected<Extraction, InspectError> extract_document_text(const Document& document, PdfClassification classification,
                                                              const PdfOptions& options, const BcmapsDir& bcmaps) {
    const FontDecoderTable decoders = build_document_font_decoders(document, bcmaps);
    const PageFilter filter = extraction_filter(options);
    ExtractionCaches caches(decoders);  // the second pass reuses the fonts and forms the first one read
    auto pass = [&](bool include_invisible) {
        return extract_text_items(document, decoders, filter, include_invisible, bcmaps, caches);
    };
    auto first = pass(false);
    if (classification == PdfClassification::TextBased) {
        if (!first) return std::unexpected(std::move(first.error()));
        if (!blank_sample(*first)) return Extraction(std::move(*first));
        release(*first);
        auto second = pass(true);
        if (!second) return std::unexpected(std::move(second.error()));
        return Extraction(std::move(*second));
    }
    if (classification == PdfClassification::Mixed &&
        (!first || blank_sample(*first) || looks_like_garbage(leading_sample(*first)))) {
        if (first) release(*first);
        auto second = pass(true);
        if (!second) return Extraction();
        return Extraction(std::move(*second));
    }
    if (!first) return Extraction();
    return Extraction(std::move(*first));
}

// Each page's text counts, gathered in one pass over the items (which come
// page by page, so the last page's entry is usually the one needed).
std::map<std::uint32_t, TextCounts> page_text_counts(const PageExtraction& extraction) {
    std::map<std::uint32_t, TextCounts> counts;
    TextCounts* current = nullptr;
    std::uint32_t current_page = 0;
    for (const auto& item : extraction.items) {
        if (current == nullptr || item.page != current_page) {
            current = &counts[item.page];
            current_page = item.page;
        }
        current->add(item.text, item.monospace);
    }
    return counts;
}

// The counts of the pages that stay.
TextCounts kept_text_counts(const std::map<std::uint32_t, TextCounts>& counts, const std::set<std::uint32_t>& removed) {
    TextCounts kept;
    for (const auto& [page, page_counts] : counts) {
        if (!removed.contains(page)) kept += page_counts;
    }
    return kept;
}

bool is_unreadable(const TextCounts& counts) { return counts.garbage() || counts.misdecoded(); }

// The pages whose text reads as garbage or as wrongly decoded bytes, to be
// removed. A TextBased document's pages already listed for OCR are judged
// on their own. Then, when the rest of the document's text reads as garbage
// as a whole, every page is judged on its own, so that a few unreadable
// pages cost only themselves and not the good pages' text; when no page
// would be left readable, the whole document stays for the last checks.
std::set<std::uint32_t> unreadable_pages(const std::map<std::uint32_t, TextCounts>& counts,
                                         const PdfAnalysis& analysis) {
    std::set<std::uint32_t> unreadable;
    if (analysis.classification == PdfClassification::TextBased) {
        for (const std::uint32_t page : analysis.pages_needing_ocr) {
            if (auto found = counts.find(page); found != counts.end() && is_unreadable(found->second)) unreadable.insert(page);
        }
    }
    if (!kept_text_counts(counts, unreadable).garbage()) return unreadable;
    std::set<std::uint32_t> more;
    bool readable_left = false;
    for (const auto& [page, page_counts] : counts) {
        if (unreadable.contains(page)) continue;
        if (is_unreadable(page_counts))
            more.insert(page);
        else
            readable_left = readable_left || page_counts.visible > 0;
    }
    if (readable_left) unreadable.insert(more.begin(), more.end());
    return unreadable;
}

// Removes every item, rectangle and segment of the given pages.
void remove_pages(PageExtraction& extraction, const std::set<std::uint32_t>& pages) {
    if (pages.empty()) return;
    auto on_page = [&](const auto& record) { return pages.contains(record.page); };
    std::erase_if(extraction.items, on_page);
    std::erase_if(extraction.rects, on_page);
    std::erase_if(extraction.segments, on_page);
}

// The structure tree reaches the Markdown only through the marked-content
// ids of the text items: the role map is looked up by an item's MCID, and a
// tagged table finds its cells' items by theirs. When no item carries an
// MCID both are unused, so the tree is not read at all.
bool cites_marked_content(const PageExtraction& extraction) {
    return std::any_of(extraction.items.begin(), extraction.items.end(),
                       [](const TextItem& item) { return item.mcid.has_value(); });
}

StructTree read_tree_if_cited(const Document& document, const PageExtraction& extraction) {
    if (!cites_marked_content(extraction)) return {};
    return read_struct_tree(document);
}

std::vector<PageMarkdown> document_markdown(PageExtraction& extraction, const StructTree& tree,
                                            const MarkdownOptions& options) {
    const StructRoleMap* roles = tree.nodes.empty() ? nullptr : &tree.mcid_roles;
    return convert_pdf_to_markdown(std::move(extraction.items), options, extraction.rects, extraction.segments,
                                   extraction.word_gap_ratios, roles, tree.tables, extraction.page_boxes);
}

std::vector<std::uint32_t> all_pages(std::uint32_t page_count) { return processed_pages(page_count, std::nullopt); }

// Whether the document's Markdown is short for the pages processed. Its
// visible characters (page markers included) are a floor of its size, so
// only Markdown of few of them is joined to be measured.
bool short_markdown(const std::vector<PageMarkdown>& pages, const MarkdownOptions& options, std::size_t processed) {
    if (markdown_visible_above(pages, options, kShortMarkdownBytes)) return false;
    const std::size_t size = joined_markdown(pages, options).size();
    return size <= kShortMarkdownBytes && static_cast<float>(size) / static_cast<float>(processed) < kShortBytesPerPage;
}

// The last look at the Markdown, which may discard it, demote a Mixed
// document to Scanned or mark pages for OCR. The Markdown reads as garbage
// only when the text it was written from does too: the Markdown no longer
// tells which of its text was set in a monospace font, whose punctuation is
// a program's.
void check_markdown(PdfAnalysis& analysis, const PageExtraction& extraction, const TextCounts& kept_text,
                    const std::vector<std::uint32_t>& processed, const PdfOptions& pdf_options) {
    const MarkdownOptions& options = pdf_options.markdown;
    // The Markdown is counted whole only when the text it was written from
    // reads as garbage.
    const bool garbled =
        analysis.markdown && kept_text.garbage() && markdown_text_counts(*analysis.markdown, options).garbage();
    // A forced extraction writes the text layer whatever it reads as.
    const auto drop_markdown = [&] {
        if (!pdf_options.force_extract) analysis.markdown.reset();
    };
    bool text_garbled = false;
    if (garbled && analysis.classification == PdfClassification::Mixed) {
        analysis.classification = PdfClassification::Scanned;
        analysis.confidence = kGarbledMixedConfidence;
        drop_markdown();
    } else if (garbled && analysis.classification == PdfClassification::TextBased) {
        drop_markdown();
        analysis.has_encoding_issues = true;
        analysis.pages_needing_ocr = all_pages(analysis.page_count);
        text_garbled = true;
    }
    const auto& gid_pages = extraction.gid_name_pages;
    analysis.pages_needing_ocr.insert(analysis.pages_needing_ocr.end(), gid_pages.begin(), gid_pages.end());
    if (!gid_pages.empty() && gid_pages.size() >= analysis.page_count) drop_markdown();
    // Pages whose runs of fonts with unverified codes read as signs lost those runs.
    const auto& unreadable_fonts = extraction.unreadable_font_pages;
    analysis.pages_needing_ocr.insert(analysis.pages_needing_ocr.end(), unreadable_fonts.begin(),
                                      unreadable_fonts.end());
    // Damaged pages keep what could be read of them and are listed.
    const auto& damaged = extraction.damaged_pages;
    analysis.pages_needing_ocr.insert(analysis.pages_needing_ocr.end(), damaged.begin(), damaged.end());
    if (analysis.classification == PdfClassification::TextBased && !text_garbled &&
        analysis.pages_needing_ocr.empty() && analysis.markdown &&
        short_markdown(*analysis.markdown, options, processed.size())) {
        analysis.pages_needing_ocr = processed;
    }
    auto& pages = analysis.pages_needing_ocr;
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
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

namespace {

std::expected<PdfAnalysis, InspectError> analyze_loaded(LoadedDocument& loaded, const PdfOptions& options,
                                                        const BcmapsDir& bcmaps) {
    const std::vector<std::uint32_t> processed = processed_pages(loaded.page_count, options.page_filter);
    auto verdict = classify_document(loaded.document, classification_options(options));
    PdfAnalysis analysis;
    analysis.pages_needing_ocr = std::move(verdict.pages_needing_ocr);
    analysis.title = read_document_title(loaded.document);
    analysis.page_count = loaded.page_count;
    analysis.confidence = verdict.confidence;
    analysis.classification = verdict.classification;
    if (stops_after_detection(analysis.classification, options)) return analysis;

    auto extraction = extract_document_text(loaded.document, analysis.classification, options, bcmaps);
    if (!extraction) return std::unexpected(std::move(extraction.error()));
    if (!*extraction) return analysis;
    PageExtraction& text = **extraction;
    const std::map<std::uint32_t, TextCounts> counts = page_text_counts(text);
    const std::set<std::uint32_t> unreadable = unreadable_pages(counts, analysis);
    // A forced extraction keeps them, listed.
    if (!options.force_extract) remove_pages(text, unreadable);
    const TextCounts kept_text = kept_text_counts(counts, options.force_extract ? std::set<std::uint32_t>() : unreadable);
    analysis.pages_needing_ocr.insert(analysis.pages_needing_ocr.end(), unreadable.begin(), unreadable.end());
    if (options.output_level == OutputLevel::Markdown) {
        // Only the Markdown reads the tree's results.
        const StructTree tree = read_tree_if_cited(loaded.document, text);
        analysis.markdown = document_markdown(text, tree, options.markdown);
        analysis.has_encoding_issues = shows_encoding_issues(*analysis.markdown);
    }
    check_markdown(analysis, text, kept_text, processed, options);
    return analysis;
}

std::expected<PdfAnalysis, InspectError> analyze_document(LoadedDocument loaded, const PdfOptions& options,
                                                          const BcmapsDir& bcmaps) {
    auto analysis = analyze_loaded(loaded, options, bcmaps);
    // Objects past the document's value budget read as null: the document is
    // refused rather than given without them.
    if (auto refusal = loaded.document.object_values_refusal()) return std::unexpected(map_load_error(std::move(*refusal)));
    return analysis;
}

}  // namespace

std::expected<PdfAnalysis, InspectError> process_pdf(std::string_view bytes, PdfOptions options,
                                                     const BcmapsDir& bcmaps) {
    if (auto header = check_pdf_header(bytes); !header) return std::unexpected(std::move(header.error()));
    auto loaded = load_pdf_document(bytes);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    return analyze_document(std::move(*loaded), options, bcmaps);
}

std::expected<quorvane::PdfDiagnostics, InspectError> inspect_pdf(std::string_view bytes, const BcmapsDir& bcmaps) {
    auto analysis = process_pdf(bytes, PdfOptions(), bcmaps);
    if (!analysis) return std::unexpected(std::move(analysis.error()));
    return analysis_diagnostics(*analysis);
}

}  // namespace folioscope

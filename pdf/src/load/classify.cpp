// Classification from sampled page statistics, and the pages needing OCR.
#include "load/classify.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <optional>

namespace folioscope {
namespace {

using PageStatsCache = std::map<std::uint32_t, PageStats>;

// Page numbers start at 1, and a count of 0 gives an empty list.
std::vector<std::uint32_t> every_page(std::uint32_t page_count) {
    std::vector<std::uint32_t> pages(page_count);
    std::iota(pages.begin(), pages.end(), 1u);
    return pages;
}

void sort_unique(std::vector<std::uint32_t>& pages) {
    // std::unique drops only neighbouring duplicates, hence the sort first.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
}

// Takes the first and last page and spreads the rest evenly between them. For 5 of 10 pages the
// step is 8 / 4 = 2, which gives 1, 3, 5, 7 and 10.
std::vector<std::uint32_t> spread_sample(std::uint32_t count, std::uint32_t page_count) {
    const std::uint32_t c = std::min(count, page_count);
    if (c == 0) return {};
    // Past this line `count` is at least 1 and below `page_count`, so there are two pages or more
    // and `page_count - 2` below cannot wrap.
    if (count >= page_count) return every_page(page_count);
    std::vector<std::uint32_t> pages{1};
    if (c >= 2) pages.push_back(page_count);
    if (c >= 3) {
        // At least 1 here, because `page_count` exceeds `c`; the pages in between are therefore
        // distinct. Rounding down leaves any slack before the last page.
        const std::uint64_t step = (page_count - 2) / (c - 1);
        for (std::uint64_t i = 1; i + 2 <= c; ++i) {
            const std::uint64_t page = 1 + i * step;
            if (page > 1 && page < page_count) pages.push_back(static_cast<std::uint32_t>(page));
        }
    }
    sort_unique(pages);
    return pages;
}

// The pages of one classification share one detector budget and the scans
// of the streams that several pages draw. A page whose object cannot be read is not measured: it is neither a text
// page nor a scan, and the text extraction reports it damaged.
struct Measurer {
    const Document& document;
    DetectorBudget budget;
    DetectorCache cache;
    std::uint32_t unreadable = 0;  // sampled pages whose object cannot be read

    std::optional<PageStats> operator()(std::uint32_t page_number) {
        const auto page = document.page(page_number);
        if (!page) return std::nullopt;
        // Only this case counts as unreadable. A page number that yields no page, or a page
        // without an object id, is passed over without being counted.
        if (!page->is_dictionary()) {
            ++unreadable;
            return std::nullopt;
        }
        const auto id = page->reference_id();
        if (!id) return std::nullopt;
        return analyze_page(document, *id, budget, cache);
    }
};

// The statistics of a page: from the cache, or measured (and kept).
const PageStats* stats_for(Measurer& measure, PageStatsCache& cache, std::uint32_t page_number) {
    if (auto found = cache.find(page_number); found != cache.end()) return &found->second;
    auto stats = measure(page_number);
    if (!stats) return nullptr;
    // The pointer stays valid while more pages are added, since std::map does not move its
    // elements. A page that could not be measured is not stored, so asking again measures again.
    return &cache.emplace(page_number, *stats).first->second;
}

// Text and scan are not opposites: a page can be neither, or both. Twenty text operators with six
// distinct characters over one large image, and no text font, satisfy both tests.
struct SampleCounters {
    std::uint32_t analysed = 0;  // N
    std::uint32_t text = 0;      // T
    std::uint32_t scan = 0;      // S
    std::uint32_t images = 0;    // I
    std::uint32_t vector = 0;    // V
    std::uint64_t text_ops = 0;  // K
};

// A page with images and little real text settles that the document is not plain text, so further
// sampling is not needed. A page without images does not stop it, however little text it has.
bool ends_adaptive_sampling(const PageStats& stats, std::uint32_t min_text_ops) {
    const bool imagery = stats.has_images || stats.has_large_image;
    return imagery && (stats.text_ops < min_text_ops || is_image_heavy(stats) || stats.distinct_chars < 5);
}

SampleCounters sample(Measurer& measure, const ClassificationOptions& options, PageStatsCache& cache) {
    const auto page_count =
        static_cast<std::uint32_t>(std::min<std::size_t>(measure.document.page_count(), UINT32_MAX));
    const SampledPages selection = select_pages(options.page_selection, page_count);
    const std::uint32_t m = options.min_text_ops;
    SampleCounters counters;
    for (std::uint32_t page_number : selection.pages) {
        const auto stats = measure(page_number);
        if (!stats) continue;
        // Stored and counted before the stop test, so the page that ends the sampling is part of
        // the result and later passes need not measure it again.
        cache[page_number] = *stats;
        ++counters.analysed;
        if (stats->has_images) ++counters.images;
        if (stats->vector_text) ++counters.vector;
        counters.text_ops += stats->text_ops;
        if (is_text_page(*stats, m)) ++counters.text;
        if (is_scan_page(*stats)) ++counters.scan;
        if (selection.may_stop_early && ends_adaptive_sampling(*stats, m)) break;
    }
    return counters;
}

// Goes through the whole document, not just the sample; pages sampled before come from the cache.
// The list comes out in ascending order.
std::vector<std::uint32_t> mixed_rule_pages(Measurer& measure, PageStatsCache& cache, std::uint32_t page_count,
                                            std::uint32_t min_text_ops) {
    std::vector<std::uint32_t> pages;
    for (std::uint32_t p = 1; p <= page_count; ++p) {
        const PageStats* stats = stats_for(measure, cache, p);
        if (stats && page_needs_ocr(*stats, min_text_ops)) pages.push_back(p);
    }
    return pages;
}

enum class OcrPages : std::uint8_t { None, Every, MixedRule };

// `ocr` names only the pages that follow from the class. Pages with font trouble are added
// afterwards, even for None.
struct Decision {
    PdfClassification classification;
    float confidence;
    OcrPages ocr;
};

float share(std::uint32_t part, std::uint32_t whole) {
    return whole == 0 ? 0.0f : static_cast<float>(part) / static_cast<float>(whole);
}

// The first rule that matches wins, so their order is part of the result.
Decision decide(const SampleCounters& c, float threshold) {
    using C = PdfClassification;
    if (c.analysed == 0) {
        // A threshold of 0 is met by a share of 0, so even an empty sample passes as text.
        if (threshold <= 0.0f) return {C::TextBased, 0.0f, OcrPages::None};
        return {C::Scanned, 0.9f, OcrPages::Every};
    }
    const float text_share = share(c.text, c.analysed);
    const float scan_share = share(c.scan, c.analysed);
    const bool imagery = c.images > 0 || c.vector > 0;
    // Tested before the threshold, so a single scan among many text pages already makes the
    // document mixed. With 8 text pages and 2 scans out of 10 the confidence is 0.5 + 0.3 * 0.8 =
    // 0.74.
    if (c.scan > 0 && c.text > 0) return {C::Mixed, 0.5f + 0.3f * (1.0f - scan_share), OcrPages::MixedRule};
    if (text_share >= threshold) return {C::TextBased, text_share, OcrPages::None};
    if (c.text == 0 && imagery) {
        if (c.vector == 0 && c.text_ops == 0) return {C::Scanned, 0.95f, OcrPages::Every};
        return {C::ImageBased, 0.8f, OcrPages::Every};
    }
    // No images or vector text from here on in this branch: some text operators, though too few
    // for a text page, are still taken as text.
    if (c.text == 0) {
        if (c.text_ops == 0) return {C::Scanned, 0.9f, OcrPages::Every};
        return {C::TextBased, 0.5f, OcrPages::None};
    }
    if (imagery) return {C::Mixed, 0.7f, OcrPages::MixedRule};
    // Reached only when min_text_ops is 0, since otherwise a text page has at least one text
    // operator.
    if (c.text_ops == 0) return {C::Scanned, 0.9f, OcrPages::Every};
    return {C::TextBased, std::max(text_share, 0.5f), OcrPages::None};
}

// When no sampled page could be read, nothing says the document is a scan:
// its text is extracted, and the pages that cannot be read are reported
// damaged there (the document fails with their fault when no page is left).
constexpr Decision kUnreadablePagesDecision{PdfClassification::TextBased, 0.0f, OcrPages::None};

bool has_font_trouble(const PageStats& stats) { return stats.undecodable_cid_fonts || stats.only_type3_fonts; }

// Pages whose fonts cannot be decoded need OCR whatever the class: the cached
// pages first, then (unless every page is listed already) the rest.
void add_font_trouble_pages(Measurer& measure, PageStatsCache& cache, std::uint32_t page_count,
                            std::vector<std::uint32_t>& pages) {
    // May list a page that is in `pages` already; classify_document removes duplicates at the end.
    for (const auto& [page_number, stats] : cache) {
        if (has_font_trouble(stats)) pages.push_back(page_number);
    }
    if (pages.size() >= page_count) return;
    sort_unique(pages);
    for (std::uint32_t p = 1; p <= page_count; ++p) {
        if (cache.contains(p) || std::binary_search(pages.begin(), pages.end(), p)) continue;
        const auto stats = measure(p);
        if (stats && has_font_trouble(*stats)) pages.push_back(p);
    }
}

}  // namespace

SampledPages select_pages(const PageSelection& selection, std::uint32_t page_count) {
    switch (selection.kind) {
        // Measures the same pages as All; the difference is that sampling may end early.
        case PageSelection::Kind::Adaptive: return {every_page(page_count), true};
        case PageSelection::Kind::All: return {every_page(page_count), false};
        case PageSelection::Kind::Sample: return {spread_sample(selection.count, page_count), false};
        case PageSelection::Kind::Pages: {
            std::vector<std::uint32_t> pages;
            for (std::uint32_t p : selection.pages) {
                // Numbers outside the document, 0 included, are dropped silently, so the selection
                // can end up empty.
                if (p >= 1 && p <= page_count) pages.push_back(p);
            }
            sort_unique(pages);
            return {pages, false};
        }
    }
    return {};
}

bool is_image_heavy(const PageStats& stats) {
    // With 12 images, 3 text operators make the page image-heavy (12 > 9) and 4 do not (12 > 12
    // fails).
    return stats.image_count >= 11 && static_cast<std::uint64_t>(stats.image_count) > 3ull * stats.text_ops;
}

bool is_text_page(const PageStats& stats, std::uint32_t min_text_ops) {
    const bool images = stats.has_images || stats.image_count > 0;
    // Images raise the bar to at least 10 operators, as a scan may carry a few words of text. With
    // a minimum of 3, a page with 7 operators is a text page only if it has no images.
    const std::uint32_t needed = images ? std::max<std::uint32_t>(10, min_text_ops) : min_text_ops;
    return !is_image_heavy(stats) && stats.text_ops >= needed && stats.distinct_chars >= 5 && !stats.vector_text &&
           !stats.only_type3_fonts;
}

bool is_scan_page(const PageStats& stats) {
    // Without a font whose text decodes, more text operators are tolerated before the page stops
    // counting as a scan.
    const std::uint32_t text_limit = stats.has_text_font ? 10 : 50;
    return stats.alnum_chars < 10 && stats.has_large_image && stats.image_count < 2 && stats.text_ops < text_limit;
}

// Not the opposite of is_text_page: a page with little text and no images is not listed, as there
// is no picture to recognise.
bool page_needs_ocr(const PageStats& stats, std::uint32_t min_text_ops) {
    return is_scan_page(stats) || stats.vector_text || (stats.text_ops < min_text_ops && stats.has_images);
}

DocumentClassification classify_document(const Document& document, const ClassificationOptions& options) {
    const auto page_count = static_cast<std::uint32_t>(std::min<std::size_t>(document.page_count(), UINT32_MAX));
    PageStatsCache cache;
    Measurer measure{document, {}, {}};
    const SampleCounters counters = sample(measure, options, cache);
    // `unreadable` is consulted right after sampling, because the later passes measure more pages
    // and can raise it.
    const Decision decision = counters.analysed == 0 && measure.unreadable > 0
                                  ? kUnreadablePagesDecision
                                  : decide(counters, options.text_ratio_threshold);

    DocumentClassification result{decision.classification, decision.confidence, {}};
    if (decision.ocr == OcrPages::Every) result.pages_needing_ocr = every_page(page_count);
    if (decision.ocr == OcrPages::MixedRule) {
        result.pages_needing_ocr = mixed_rule_pages(measure, cache, page_count, options.min_text_ops);
    }
    // Runs after each kind of decision, so a document classed as text can still have pages that
    // need OCR.
    add_font_trouble_pages(measure, cache, page_count, result.pages_needing_ocr);
    // The passes above append independently, so the list may hold repeats and be out of order
    // until here.
    sort_unique(result.pages_needing_ocr);
    return result;
}

}  // namespace folioscope

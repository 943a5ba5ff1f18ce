/*
 * Gathers text sizes into histograms and takes the most frequent one as the body size.
 * measure_page_text_sizes reads a page's items once, and document_body_font_stats later sums the
 * pages' votes without needing the items again. compute_body_font_size starts from the items
 * themselves, but shares the voting rule in count_body_print and the final step in
 * body_font_stats.
 */
#include "layout/body_font.hpp"

#include <cmath>
#include <utility>

namespace folioscope {

namespace {

// Text smaller than this (footnotes, captions, page furniture) does not vote
// for the body font size.
constexpr float kMinBodyFontSize = 9.0f;

void count_body_print(SizeHistogram& histogram, const TextItem& item) {
    if (item.font_size >= kMinBodyFontSize) histogram.add(truncated_size_key(item.font_size));
}

}  // namespace

void PageTextSizes::add_body_print(const TextItem& item) { count_body_print(body_print_items, item); }

void PageTextSizes::add_text(const TextItem& item) {
    if (std::isfinite(item.font_size) && item.font_size > 0.0f) {
        // Weighted by length: one 80-byte line outweighs ten 5-byte labels, whereas the body vote
        // counts each item once.
        text_bytes.add(rounded_size_key(item.font_size), item.text.size());
    }
}

PageTextSizes measure_page_text_sizes(std::span<const TextItem> page_items) {
    PageTextSizes sizes;
    for (const TextItem& item : page_items) {
        sizes.add_body_print(item);
        sizes.add_text(item);
    }
    return sizes;
}

BodyFontStats body_font_stats(SizeHistogram body_print_items) {
    BodyFontStats stats;
    stats.histogram = std::move(body_print_items);
    // Read from the new owner, since the parameter has been moved from; without a key, body_size
    // keeps its default.
    if (const auto key = stats.histogram.most_frequent()) stats.body_size = size_of_key(*key);
    return stats;
}

BodyFontStats document_body_font_stats(std::span<const PageTextSizes> pages) {
    SizeHistogram items;
    for (const PageTextSizes& page : pages) items.add_all(page.body_print_items);
    return body_font_stats(std::move(items));
}

BodyFontStats compute_body_font_size(std::span<const TextItem> items) {
    SizeHistogram histogram;
    for (const TextItem& item : items) count_body_print(histogram, item);
    return body_font_stats(std::move(histogram));
}

}  // namespace folioscope

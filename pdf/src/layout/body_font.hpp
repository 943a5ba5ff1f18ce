#pragma once
// The font sizes of a document's text: counted once per page, summed into
// the size most of the document's text is set in.
#include <span>

#include "content/page_records.hpp"
#include "text/size_histogram.hpp"

namespace folioscope {

struct BodyFontStats {
    SizeHistogram histogram;  // truncated size keys -> items
    float body_size = 12.0f;
};

// The font sizes of one page's text, counted in one pass over its items:
// the items of 9 points or more, which vote for the document's body size,
// and the text of every size by its UTF-8 bytes, which tells whether the
// page is set mostly in one size. The text's sizes are rounded to the tenth:
// one page often sets its body at 9.99 and 10.0 points alike, which
// truncation would split into two sizes.
struct PageTextSizes {
    SizeHistogram body_print_items;  // truncated size keys -> items of 9 pt or more
    SizeHistogram text_bytes;        // rounded size keys -> bytes of text, every finite size above 0

    // Every item of the page votes; only the items shown on the page count
    // as its text (see `text_bytes`).
    void add_body_print(const TextItem& item);
    void add_text(const TextItem& item);
};

// Both counts over the same items.
PageTextSizes measure_page_text_sizes(std::span<const TextItem> page_items);

// The body size of the items counted: the most frequent size, the smaller
// on a tie, and 12 when no item counts.
BodyFontStats body_font_stats(SizeHistogram body_print_items);

// The document's body size from its pages' counts.
BodyFontStats document_body_font_stats(std::span<const PageTextSizes> pages);

// Counts the items of 9 points or more by size (tenths of a point,
// truncated) and takes their body size.
BodyFontStats compute_body_font_size(std::span<const TextItem> items);

}  // namespace folioscope

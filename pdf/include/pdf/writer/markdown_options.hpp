#pragma once
// The Markdown switches of a PDF analysis. Every switch is on by default.
#include <optional>

namespace folioscope {

struct MarkdownOptions {
    std::optional<float> body_font_size;  // replaces the measured body size when set
    bool detect_headings = true;
    bool detect_lists = true;
    bool detect_code_blocks = true;
    bool strip_page_numbers = true;
    bool link_urls = true;
    bool join_spaced_hyphens = true;  // kept for the options record: hyphens are settled at the line stage
    bool bold_markers = true;
    bool italic_markers = true;
    bool include_images = true;       // image items become placeholders
    bool include_kind2_items = true;  // kept for the options record; changes nothing
    bool page_markers = true;
    bool strip_headers_footers = true;  // running headers and footers are removed
    bool center_lines = true;
    bool indent_blockquotes = true;
};

}  // namespace folioscope

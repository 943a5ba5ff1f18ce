#pragma once
// The Markdown switches of a PDF analysis. Every switch is on by default,
// and only tests and fuzz targets turn one off. Hyphens around spaces are
// settled at the line stage and form-field items are text like any other,
// so neither has a switch.
#include <optional>

namespace folioscope {

struct MarkdownOptions {
    std::optional<float> body_font_size;  // replaces the measured body size when set
    bool detect_headings = true;
    bool detect_lists = true;
    bool detect_code_blocks = true;
    bool strip_page_numbers = true;
    bool link_urls = true;
    bool bold_markers = true;
    bool italic_markers = true;
    bool include_images = true;       // image items become placeholders
    bool page_markers = true;
    bool strip_headers_footers = true;  // running headers and footers are removed
    bool center_lines = true;
    bool indent_blockquotes = true;
};

}  // namespace folioscope

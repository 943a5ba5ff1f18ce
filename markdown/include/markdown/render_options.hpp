#pragma once
// The switches of one Markdown rendering, as the Python interface passes them.
#include <cstdint>

namespace quorvane {

enum class MarkdownStyle : std::uint8_t { Compact = 0, Human = 1 };

struct RenderOptions {
    bool include_document_properties = false;
    bool include_headers_footers = true;
    bool include_formulas = true;
    bool include_frontmatter = true;
    bool use_first_row_as_header = true;
    MarkdownStyle style = MarkdownStyle::Compact;
};

}  // namespace quorvane

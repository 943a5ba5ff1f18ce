#pragma once
// The final clean-up of the PDF Markdown: dot leaders,
// page-number lines, bare web addresses, runs of spaces and blank lines.
#include <string>
#include <string_view>

#include "pdf/writer/markdown_options.hpp"

namespace folioscope {

// Runs the clean-up passes in order and ends the text with one line feed.
// Every pass is linear in the length of the text.
std::string postprocess_markdown(std::string text, const MarkdownOptions& options);

// A line that holds nothing but a page number ("7", "Page 3 of 10",
// "3 of 12", "- 7 -").
bool is_page_number_line(std::string_view line);

}  // namespace folioscope

#pragma once
// The final clean-up of the PDF Markdown: dot leaders,
// page-label lines, bare web addresses, runs of spaces and blank lines; and
// the document's Markdown joined from its pages.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "writer/markdown_options.hpp"
#include "writer/page_markdown.hpp"

namespace folioscope {

// What the clean-up of one page hands to the next: the "[" of link text
// still open.
struct CleanUpCarry {
    long open_brackets = 0;
};

// Runs the clean-up passes in order over one page's text. Every pass is
// linear in the length of the text.
std::string clean_up_page(std::string text, const MarkdownOptions& options, CleanUpCarry& carry);

// The clean-up of a whole text as one page, trimmed and ended with one line
// feed.
std::string postprocess_markdown(std::string text, const MarkdownOptions& options);

// The marker line (and the blank line after it) that opens page `page` in
// the document's Markdown.
std::string page_marker_line(std::uint32_t page);

// The document's Markdown: each page under its "<!-- Page N -->" marker line
// (with `options.page_markers`), runs of blank lines folded, trimmed and
// ended with one line feed; no pages give the empty text.
std::string joined_markdown(std::span<const PageMarkdown> pages, const MarkdownOptions& options);

// A line that holds nothing but a page number ("7", "Page 3 of 10",
// "3 of 12", "- 7 -").
bool is_page_number_line(std::string_view line);

// A page number written with words or marks around it ("Page 3 of 10",
// "3 of 12", "- 7 -"): the lines the clean-up drops. A line of bare figures
// is no such label: a folio alone was dropped by its place on the page
// (layout), and any other line of figures (a chart's axis values, a size
// label) is text and stays.
bool is_page_label_line(std::string_view line);

}  // namespace folioscope

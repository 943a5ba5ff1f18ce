#pragma once
// The Markdown of a whole PDF document from the records of text extraction:
// image placeholders, the table cascade page by page, the items tables took
// kept out of the running text, tables joined across pages, text lines,
// running headers and footers removed, and the Markdown writer.
#include <cstdint>
#include <span>
#include <vector>

#include "content/page_records.hpp"
#include "writer/markdown_options.hpp"
#include "writer/page_markdown.hpp"
#include "tables/markdown_records.hpp"
#include "structure/struct_records.hpp"

namespace folioscope {

// The document's Markdown page by page (see `lines_to_markdown`). `items`
// are all text items of all pages in extraction order; `roles` may be null;
// `page_boxes` places the edges of each page (Letter for a page without
// one). Never fails; no items give no page.
std::vector<PageMarkdown> convert_pdf_to_markdown(std::vector<TextItem> items, const MarkdownOptions& options,
                                                  std::span<const PageRect> rects, std::span<const PageSegment> segments,
                                                  const WordGapRatios& word_gap_ratios, const StructRoleMap* roles,
                                                  std::span<const StructTable> struct_tables,
                                                  const PageBoxes& page_boxes = {});

}  // namespace folioscope

#pragma once
// The Markdown of a whole PDF document from the records of text extraction:
// image placeholders, the table cascade page by page, the items tables took
// kept out of the running text, tables joined across pages, text lines,
// running headers and footers removed, and the Markdown writer.
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "content/page_records.hpp"
#include "writer/markdown_options.hpp"
#include "writer/page_markdown.hpp"
#include "tables/markdown_records.hpp"
#include "tables/table_filing.hpp"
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

// Joins the single pipe table of each run of consecutive table-only pages
// with equal column counts into the table record of the run's first page,
// before any of them is written. A continuing table loses its first row
// only when that row repeats the header row.
void continue_cross_page_tables(FiledTablesByPage& tables, const std::unordered_set<std::uint32_t>& table_only_pages);

}  // namespace folioscope

#pragma once
// Writes the Markdown of a whole PDF document from its text lines, page by
// page, with the tables and image placeholders filed per page placed among
// them.
#include <vector>

#include "layout/layout_records.hpp"
#include "writer/markdown_options.hpp"
#include "writer/page_markdown.hpp"
#include "tables/markdown_records.hpp"

namespace folioscope {

// Lines in reading order (all pages in one list); `roles` may be null. One
// entry per page in the order written (pages whose lines were assembled
// from column areas follow the others), each through the clean-up
// (`clean_up_page`); with no lines, tables or images, no entry.
std::vector<PageMarkdown> lines_to_markdown(std::vector<TextLine> lines, const MarkdownOptions& options,
                                            TablesByPage tables, ImagesByPage images, AreaSplitPages area_split_pages,
                                            const StructRoleMap* roles);

}  // namespace folioscope

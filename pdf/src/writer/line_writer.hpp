#pragma once
// Writes the Markdown of a whole PDF document from its text lines, with the
// tables and image placeholders filed per page placed among them.
#include <string>
#include <vector>

#include "layout/layout_records.hpp"
#include "pdf/writer/markdown_options.hpp"
#include "tables/markdown_records.hpp"


namespace folioscope {

// Lines in reading order (all pages in one list); `roles` may be null. The
// result has been through the final clean-up; with no lines, tables or
// images it is the empty text.
std::string lines_to_markdown(std::vector<TextLine> lines, const MarkdownOptions& options, TablesByPage tables,
                              ImagesByPage images, AreaSplitPages area_split_pages, const StructRoleMap* roles);

}  // namespace folioscope

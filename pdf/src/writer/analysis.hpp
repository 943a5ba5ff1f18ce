#pragma once
// Measurements of a whole document taken before its Markdown is written:
// body size, heading tiers, paragraph gap, short isolated lines, overused
// structure heading levels, page margins and the pages that carry blocks.
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "layout/layout_records.hpp"
#include "writer/markdown_options.hpp"
#include "tables/markdown_records.hpp"
#include "text/size_histogram.hpp"


namespace folioscope {

// Heading font sizes, largest first.
using HeadingTiers = std::vector<float>;

struct PageMargins {
    float left = 0.0f;
    float right = 0.0f;
    float center = 0.0f;
    float width = 0.0f;
    float left_share = 0.0f;  // share of line starts near `left`
    bool multi_left = false;  // line starts cluster at two distant lefts
};

// The body size of the text the writer writes, one for the whole document:
// counted over the lines left once tables took their items and running
// headers and footers were dropped, each line by its first item. Heading
// levels must mean the same on every page, and a table's cells, set in their
// own size, must not outvote the running text; so this is not the layout's
// count of every item on every page.
struct WrittenBodySize {
    float body_size = 12.0f;
    SizeHistogram line_size_counts;  // truncated size keys of the lines' first items (9 pt or more) -> lines
};

struct TierSet {
    HeadingTiers tiers;
    std::size_t tiers_used = 0;  // at most 4
};

// Everything the writer reads of the document's measurements, with the line
// list after drop caps and wrapped headings were merged.
struct DocumentStats {
    WrittenBodySize body;
    std::vector<TextLine> lines;
    TierSet tiers;
    float paragraph_gap = 0.0f;
    std::unordered_set<std::size_t> short_line_marks;
    std::set<int> ignored_struct_levels;
    std::unordered_map<std::uint32_t, PageMargins> page_margins;
    std::vector<std::uint32_t> block_pages;
    // Most of the document's text is set in fonts whose BaseFont names a
    // monospace family: such a font is the body font, not a mark of code.
    bool monospace_body = false;
};

WrittenBodySize compute_line_body_size(const std::vector<TextLine>& lines, std::optional<float> body_font_size);
TierSet collect_heading_tiers(const std::vector<TextLine>& lines, float body_size);
std::vector<TextLine> merge_heading_lines(std::vector<TextLine> lines, const TierSet& tiers,
                                          const StructRoleMap* roles, float body_size);
float paragraph_gap_threshold(const std::vector<TextLine>& lines, float body_size);
std::unordered_set<std::size_t> mark_short_lines(const std::vector<TextLine>& lines, float body_size,
                                                 float paragraph_gap);
std::set<int> collect_ignored_struct_levels(const std::vector<TextLine>& lines, const StructRoleMap* roles);
std::unordered_map<std::uint32_t, PageMargins> compute_page_margins(const std::vector<TextLine>& lines);
std::vector<std::uint32_t> block_pages(const TablesByPage& tables, const ImagesByPage& images);
bool body_is_monospace(const std::vector<TextLine>& lines);

// All of the above, in order, over the document's lines.
DocumentStats measure_document(std::vector<TextLine> lines, const MarkdownOptions& options,
                               const TablesByPage& tables, const ImagesByPage& images, const StructRoleMap* roles);

}  // namespace folioscope

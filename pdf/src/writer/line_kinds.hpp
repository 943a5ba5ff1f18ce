#pragma once
// Tests that sort a line into headings, list items, captions and tagged
// structure types.
#include <optional>
#include <span>
#include <string_view>

#include "layout/layout_records.hpp"
#include "tables/markdown_records.hpp"

namespace folioscope {

// A line at least this many times the body size may be a heading, and sets a
// heading tier.
inline constexpr float kMinHeadingRatio = 1.2f;
// Heading sizes within this many points of each other are one tier.
inline constexpr float kTierTolerance = 0.5f;

// Heading level 1-6 from the tagged structure (H, H1-H6) or, without a tag,
// from the line's font size against the heading tiers (largest first) and the
// body size.
std::optional<int> heading_level(const TextLine& line, std::span<const float> tiers, const StructRoleMap* roles,
                                 float body_size);

// The first role of the line's items that is not a neutral grouping role
// (Document, Part, Art, Sect, Div, NonStruct, Private, Span).
std::optional<StructRole> line_structure_type(const TextLine& line, const StructRoleMap* roles);

// Level of a heading role: H and H1 give 1, H2-H6 their number; none for
// any other role.
std::optional<int> struct_heading_level(const StructRole& role);

// Bulleted, numbered or lettered list item.
bool is_list_item(std::string_view text);

// A section title as set on a line of its own: a section number ("II.",
// "A.", "3.1", "3.1.") followed by a capitalised title, or a title in
// capitals ("INTRODUCTION", small capitals read the same); never text
// ending as a sentence or clause does.
bool reads_as_section_title(std::string_view text);

// The first form of a section title: a section number and a capitalised title.
bool reads_as_numbered_section_title(std::string_view text);

// Figure, table, source and note captions.
bool is_caption_line(std::string_view text);

}  // namespace folioscope

#pragma once
// Tests that sort a line into headings, list items, captions and tagged
// structure types, and the kind of each line the Markdown writer writes,
// decided from the line, the document's measurements and the blocks still
// open, without writing anything.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "layout/layout_records.hpp"
#include "writer/markdown_options.hpp"
#include "tables/markdown_records.hpp"
#include "writer/analysis.hpp"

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

// Table-of-contents lines: "...." or at least two runs of three dots.
bool has_dot_leaders(std::string_view plain);

// A heading or a bold title holds at most this many words.
inline constexpr std::size_t kMaxHeadingWords = 15;
// The line rules look at word counts up to kMaxHeadingWords; counting stops
// past them.
inline constexpr std::size_t kCountedWords = kMaxHeadingWords + 1;
// A word gap, as a share of the size, counted with the first word when
// asking whether it would have fit at the end of the line above.
inline constexpr float kWrapSpaceShare = 0.5f;

// What the writer needs to know of one line.
struct LineFacts {
    const std::string& styled() const { return marked ? *marked : plain; }

    std::size_t index = 0;
    std::string plain;
    // The text with bold and italic markers, when it differs from the plain
    // text: a line's text is held once where it reads the same either way.
    std::optional<std::string> marked;
    float first_x = 0.0f;
    float size = 0.0f;
    std::size_t words = 0;  // counted up to kCountedWords: no rule looks further
    float dy = 0.0f;
    std::optional<StructRole> role;
    bool all_bold = false;
};

// The blocks written so far that a line's kind depends on: whether a
// paragraph is open, and the open list item with the right end of its last
// line and of its widest one, the size of its text and whether its last
// line is all bold.
struct OpenBlocks {
    bool paragraph_open = false;
    bool list_open = false;
    std::optional<float> list_x;
    float list_line_right = 0.0f;
    float list_block_right = 0.0f;
    float list_size = 0.0f;
    bool list_line_bold = false;
};

// The document-wide inputs of the line kinds.
struct LineContext {
    const MarkdownOptions& options;
    const DocumentStats& stats;
};

enum class LineKind {
    Caption, Heading, StructListItem, ListItem, ListContinuation, StructQuote, Centered, IndentedQuote, Code, Paragraph
};

struct LineClass {
    LineKind kind = LineKind::Paragraph;
    int level = 0;  // of a heading, 1-6
    // Tagged as code or set in a code font: an open code block stays open
    // whatever the line's kind.
    bool code = false;
    // Measured against its page's indentation and not indented: an open
    // indented quote ends before the line.
    bool ends_quote = false;
};

// The kind of the line `facts` describes (its index into `in.stats.lines`),
// after the blocks in `open`.
LineClass classify_line(const LineContext& in, const OpenBlocks& open, const TextLine& line, const LineFacts& facts);

// The right end of the line's last item; NaN when that item's width is
// unknown: no wrap is judged from it. The line has items.
float right_end_of(const TextLine& line);

// The width of the line's first word, estimated from its first item's
// width shared out over that item's characters. The line has items.
float first_word_width(const TextLine& line);

}  // namespace folioscope

#pragma once
// Document text written into Markdown so that it reads back as the same text
// and never as structure. The renderer writes with these functions and the
// parser reads with their inverses, so the two stay in step.
//
// Within a line: a line break is written "<br>"; a backslash before one of
// \ [ ] < > (and "*", which table cells escape) makes that character
// literal. Text that holds none of them is written unchanged. A paragraph
// line that would read as a heading, a table, a separator or a marker
// comment starts with one extra backslash.
#include <string>
#include <string_view>

namespace quorvane {

// How much of a text is escaped: only its line breaks, everything the
// reader could take for markup within a line (names, titles, comments), or
// that and link brackets too (paragraph and cell text).
enum class TextEscape { LineBreaks, Line, Links };

// Appends `text` on one line in the given form.
void append_escaped_text(std::string& out, std::string_view text, TextEscape escape);

// Appends one-line text (a name, a title, a comment) in the least form that
// reads back as the same text.
void append_line_text(std::string& out, std::string_view text);

// Appends a link target: as written when it is plain, otherwise in angle
// brackets with "\", "<" and ">" escaped.
void append_link_target(std::string& out, std::string_view target);

// The text that written text reads back as: "\X" gives X for X among
// \ [ ] < > *, "<br>" gives a line feed; everything else stays.
std::string unescape_markdown_text(std::string_view text);

// True when a paragraph line, as written, would read back as something other
// than a paragraph; white space and backslashes before it are passed over.
bool line_reads_as_structure(std::string_view line);

// A paragraph line without the backslash that kept it from reading as structure.
std::string_view paragraph_line_body(std::string_view line);

}  // namespace quorvane

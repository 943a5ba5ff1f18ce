#pragma once
// The nine line forms of the Markdown dialect, matched by hand with the
// results of a leftmost-first regular-expression search (greedy quantifiers
// longest first, lazy ones shortest first; "\s" is Unicode White_Space and
// "\d" a Unicode decimal digit). Each is searched in one line, or in the rest
// of one line. Every matcher runs in time linear in the line.
#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvane::markdown_parse {

// "^<!--\s*quorvane:\s*(.+?)\s*-->": the settings of the marker comment.
std::optional<std::string_view> match_frontmatter(std::string_view line);

// "^## Page: \d+$"
bool match_page_header(std::string_view line);

// "^## Slide (\d+)(?:\s*-\s*(.+))?$"
struct SlideHeader {
    std::string_view number;
    std::optional<std::string_view> title;
};
std::optional<SlideHeader> match_slide_header(std::string_view line);

// "^\[\^([^|\]]+)\|([^\]]*)\]:\s*(.*)$" (author present) and
// "^\[\^([^\]]+)\]:\s*(.*)$" (author absent: empty view).
struct CommentMatch {
    std::string_view id;
    std::string_view author;
    std::string_view text;
};
std::optional<CommentMatch> match_comment_with_author(std::string_view line);
std::optional<CommentMatch> match_comment_no_author(std::string_view line);

// "\[([^\]]*)\]\(([^)]*)\)" and "<(https?://[^>]+)>": leftmost match in `text`.
// A "[", "]" or "<" after a backslash is text, not markup; a target written
// "(<...>)" ends at its first unescaped ">" and may hold ")" and spaces.
struct LinkMatch {
    std::size_t start;
    std::size_t end;
    std::string_view display;
    std::string_view target;
    bool angle_target = false;  // target still escaped, without its angle brackets
};
// Where the last search for the ">" that closes an angle-bracket target
// began and what it found (null: none up to the end of the line). Searches of
// one line that move forward share it, so a line of many unclosed "(<" is
// still scanned about once.
struct AngleMemo {
    const char* from = nullptr;
    const char* found = nullptr;
};
std::optional<LinkMatch> search_link(std::string_view text, AngleMemo& memo);
std::optional<LinkMatch> search_autolink(std::string_view text, AngleMemo& memo);

// "^(\S+)=`(=[^`]+)`$" and "^\[\^f\d+\]:\s*(\S+)\s*=\s*`(=[^`]+)`$".
struct FormulaMatch {
    std::string_view cell_ref;
    std::string_view formula;
};
std::optional<FormulaMatch> match_formula_compact(std::string_view line);
std::optional<FormulaMatch> match_formula_human(std::string_view line);

}  // namespace quorvane::markdown_parse

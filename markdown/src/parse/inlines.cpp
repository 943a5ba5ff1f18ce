// Inline links, comment lines and formula lines.
#include "markdown/parse_pieces.hpp"
#include "parse/line_patterns.hpp"
#include "parse/text_scan.hpp"
#include "markdown/text_escape.hpp"

namespace quorvane {

using namespace markdown_parse;

namespace {

// The last search of one link pattern over a line. A match found from an
// earlier remainder start stays the leftmost match for every later start up
// to it, so each pattern scans the line about once.
class CachedSearch {
public:
    using Search = std::optional<LinkMatch> (*)(std::string_view, AngleMemo&);
    CachedSearch(std::string_view line, Search search) : line_(line), search_(search) {}

    // Calls must come with a start that never decreases. A match at 10 found from 0 also answers
    // from(5), while from(12) searches again; once a search finds nothing, that answer is kept for
    // every later call.
    std::optional<LinkMatch> from(std::size_t start) {
        if (!searched_ || (found_ && found_->start < start)) {
            searched_ = true;
            // The memo holds pointers into the line rather than offsets, so it stays meaningful
            // although each search gets a different remainder.
            found_ = search_(line_.substr(start), memo_);
            if (found_) {
                // The search counts from the remainder's first byte, so start is added back: a
                // match at 3 found from start 20 lies at 23 in the line.
                found_->start += start;
                found_->end += start;
            }
        }
        return found_;
    }

private:
    std::string_view line_;
    Search search_;
    AngleMemo memo_;
    bool searched_ = false;
    std::optional<LinkMatch> found_;
};

// A target in angle brackets has "\\", "<" and ">" escaped.
std::string angle_target_text(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // A backslash before any other character, or at the very end, is kept as text.
        if (c == '\\' && i + 1 < raw.size() && (raw[i + 1] == '\\' || raw[i + 1] == '<' || raw[i + 1] == '>')) {
            out.push_back(raw[++i]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

Hyperlink link_of(const LinkMatch& match) {
    std::string target = match.angle_target ? angle_target_text(match.target) : std::string(match.target);
    return Hyperlink{unescape_markdown_text(match.display), std::move(target), std::nullopt};
}

}  // namespace

// Yields text and links in the order of the line, with no empty text between adjacent links. The
// result holds at least one element, since empty input gives one empty string.
std::vector<Inline> parse_inlines(std::string_view text) {
    std::vector<Inline> inlines;
    if (text.empty()) {
        inlines.emplace_back(std::string());
        return inlines;
    }
    CachedSearch links(text, search_link);
    CachedSearch autolinks(text, search_autolink);
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto link = links.from(pos);
        auto autolink = autolinks.from(pos);
        if (!link && !autolink) break;
        const LinkMatch& match = (link && (!autolink || link->start <= autolink->start)) ? *link : *autolink;
        if (match.start > pos) inlines.emplace_back(unescape_markdown_text(text.substr(pos, match.start - pos)));
        inlines.emplace_back(link_of(match));
        pos = match.end;
    }
    if (pos < text.size()) inlines.emplace_back(unescape_markdown_text(text.substr(pos)));
    return inlines;
}

std::optional<Comment> parse_comment_line(std::string_view line) {
    // The author form has to be tried first, because the other pattern also accepts "[^1|Ann]: hi"
    // and would take "1|Ann" as the id.
    auto match = match_comment_with_author(line);
    if (!match) match = match_comment_no_author(line);
    if (!match) return std::nullopt;
    return Comment{std::string(match->id), unescape_markdown_text(unescape_pipes(match->author)),
                   unescape_markdown_text(unescape_pipes(match->text))};
}

// The flag picks one notation and the other is not tried: "[^f1]: B2 = `=A1`" when human,
// "B2=`=A1`" when compact. Both give cell "B2" and formula "=A1", which keeps its "=".
std::optional<FormulaCell> parse_formula_line(std::string_view line, bool human) {
    const auto match = human ? match_formula_human(line) : match_formula_compact(line);
    if (!match) return std::nullopt;
    return FormulaCell{std::string(match->cell_ref), std::string(match->formula)};
}

}  // namespace quorvane

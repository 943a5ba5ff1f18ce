// Reading the module's Markdown back: the settings, the kind, the properties
// and the one list of the document's kind.
#include "markdown/parse_markdown.hpp"

#include "core/limits.hpp"
#include "markdown/parse_pieces.hpp"
#include "parse/readers.hpp"
#include "parse/text_scan.hpp"

namespace quorvane {

using namespace markdown_parse;

namespace {

struct KindHeading {
    std::string_view after_hashes;
    DocumentKind kind;
};
constexpr KindHeading kKindHeadings[] = {
    {"Sheet:", DocumentKind::Xlsx}, {"Section:", DocumentKind::Docx},
    {"Slide ", DocumentKind::Pptx}, {"Page:", DocumentKind::Pdf},
};

// The first "## " line that continues with one of the four kind words decides.
std::optional<DocumentKind> kind_from_headings(std::string_view text) {
    // Headings with other words are passed over, so "## Notes" ahead of "## Sheet: A" still gives
    // Xlsx. The match is by prefix alone; what follows the kind word is not checked here.
    for (const LineSpan& span : line_spans(text)) {
        if (!starts_with(span.line, "## ")) continue;
        const std::string_view rest = span.line.substr(3);
        for (const KindHeading& heading : kKindHeadings) {
            if (starts_with(rest, heading.after_hashes)) return heading.kind;
        }
    }
    return std::nullopt;
}

// Fills only the member that belongs to the kind and leaves the others as they were built. Pages
// take no settings, since their Markdown is kept as it stands.
void read_contents(std::string_view body, const Frontmatter& frontmatter, DocumentIr& document) {
    switch (frontmatter.kind) {
        case DocumentKind::Xlsx: document.sheets = read_sheets(body, frontmatter); break;
        case DocumentKind::Docx: document.sections = read_sections(body, frontmatter); break;
        case DocumentKind::Pptx: document.slides = read_slides(body, frontmatter); break;
        case DocumentKind::Pdf: document.pdf = read_pages(body); break;
    }
}

}  // namespace

// The cell count goes into the text only for TooManyCells; any other kind gets the fixed sentence.
std::string markdown_parse_error_text(const MarkdownParseError& error) {
    if (error.kind == MarkdownParseError::Kind::TooManyCells)
        return "tables too large: " + std::to_string(error.cells) + " cells";
    return "cannot determine document kind from markdown content";
}

std::expected<DocumentIr, MarkdownParseError> parse_markdown(std::string_view text) {
    // Counting comes first, over the whole text, so an oversized input is refused before any table
    // is built. A count equal to the limit still passes.
    if (const std::uint64_t cells = padded_table_cells(text); cells > limits::table_cells)
        return std::unexpected(MarkdownParseError{MarkdownParseError::Kind::TooManyCells, cells});
    std::string_view body = text;
    std::optional<Frontmatter> frontmatter = read_frontmatter(text);
    if (frontmatter) {
        // The body is cut only when the marker was accepted; otherwise it remains the whole text,
        // including the heading that decides the kind.
        body = body_after_frontmatter(text);
    } else {
        const auto kind = kind_from_headings(text);
        if (!kind) return std::unexpected(MarkdownParseError{});
        // Without usable settings the kind comes from the headings, the style is compact and first
        // rows count as headers, the same header default that read_frontmatter applies.
        frontmatter = Frontmatter{*kind, MarkdownStyle::Compact, true};
    }
    DocumentIr document;
    document.kind = frontmatter->kind;
    document.properties = read_properties(body, frontmatter->profile);
    read_contents(body, *frontmatter, document);
    return document;
}

}  // namespace quorvane

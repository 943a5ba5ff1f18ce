#include "markdown/render_markdown.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <variant>

#include "core/unicode_text.hpp"
#include "markdown/pipe_table.hpp"
#include "markdown/parse_pieces.hpp"
#include "markdown/render_pieces.hpp"
#include "markdown/text_escape.hpp"

namespace quorvane {

namespace {

// Room for a page's "## Page: N" heading and the line feeds around its text.
constexpr std::size_t kPageHeadingBytes = 32;

// How one rendering runs: the switches and the output, shared by the steps.
struct Renderer {
    const RenderOptions& options;
    std::string& out;

    bool human() const { return options.style == MarkdownStyle::Human; }

    void append_number(std::uint64_t value) {
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }

    // Escaping is on inside tables (pipes and line breaks) and for the
    // texts of slide headings and slide comments (pipes only).
    enum class Escape { None, Pipes, TableCell };

    void append_text(std::string_view text, Escape escape) {
        if (escape == Escape::TableCell) {
            escape_table_cell(out, text);
        } else if (escape == Escape::Pipes) {
            escape_cell_pipes(out, text);
        } else {
            out.append(text);
        }
    }

    // One-line text of a name, a title or a comment: line breaks as "<br>"
    // (and the pipes of slide texts escaped) so that it cannot start a line.
    void append_line(std::string_view text, Escape escape) {
        std::string line;
        append_line_text(line, text);
        append_text(line, escape);
    }

    // Text of a paragraph or cell. Line breaks become "<br>" outside tables
    // too; with `text_escape` Links, brackets, "<" and backslashes are
    // escaped so that no text reads back as a link. Cell text follows the
    // one rule of table cells.
    void append_inline_text(std::string_view text, Escape escape, TextEscape text_escape) {
        if (escape == Escape::TableCell) {
            append_cell_text(out, text, text_escape);
            return;
        }
        std::string escaped;
        append_escaped_text(escaped, text, text_escape);
        append_text(escaped, escape);
    }

    void render_inlines(const std::vector<Inline>& inlines, Escape escape) {
        render_inlines_as(inlines, escape, needs_full_escape(inlines) ? TextEscape::Links : TextEscape::LineBreaks);
    }

    void render_inlines_as(const std::vector<Inline>& inlines, Escape escape, TextEscape text_escape) {
        const bool full = text_escape == TextEscape::Links;
        for (const Inline& item : inlines) {
            if (const auto* text = std::get_if<std::string>(&item)) {
                append_inline_text(*text, escape, text_escape);
                continue;
            }
            const auto& link = std::get<Hyperlink>(item);
            if (link.target.empty()) {
                append_inline_text(link.display, escape, text_escape);
            } else if (link.display.empty() && !full) {
                out.push_back('<');
                append_text(link.target, escape);
                out.push_back('>');
            } else {
                out.push_back('[');
                append_inline_text(link.display, escape, text_escape);
                out.append("](");
                if (full) {
                    std::string target;
                    append_link_target(target, link.target);
                    append_text(target, escape);
                } else {
                    append_text(link.target, escape);
                }
                out.push_back(')');
            }
        }
    }

    // The least form is kept while it reads back as the same inlines; text
    // holding link syntax or escapes is written escaped instead.
    static bool needs_full_escape(const std::vector<Inline>& inlines) {
        auto special = [](std::string_view text) { return text.find_first_of("[]<\\") != std::string_view::npos; };
        auto target_special = [](std::string_view text) { return text.find_first_of(" \t\n\r()<>\\") != std::string_view::npos; };
        bool any = false;
        for (const Inline& item : inlines) {
            if (const auto* text = std::get_if<std::string>(&item)) any |= special(*text);
            else {
                const auto& link = std::get<Hyperlink>(item);
                any |= special(link.display) || target_special(link.target);
            }
        }
        if (!any) return false;
        std::string probe;
        RenderOptions probe_options;
        Renderer probe_renderer{probe_options, probe};
        probe_renderer.render_inlines_as(inlines, Escape::None, TextEscape::LineBreaks);
        return !same_inlines(parse_inlines(probe), inlines);
    }

    // Line breaks are written "<br>" whatever they were: they read back as LF.
    static std::string with_line_feeds(std::string_view text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r') out.push_back(text[i]);
            else if (i + 1 >= text.size() || text[i + 1] != '\n') out.push_back('\n');
        }
        return out;
    }

    // Inlines compared as they read back: adjacent texts joined, empty
    // texts dropped, a link without a target taken as its text.
    static std::vector<Inline> comparable(const std::vector<Inline>& inlines) {
        std::vector<Inline> result;
        auto add_text = [&](const std::string& text) {
            if (text.empty()) return;
            if (!result.empty())
                if (auto* last = std::get_if<std::string>(&result.back())) {
                    *last += text;
                    return;
                }
            result.emplace_back(text);
        };
        for (const Inline& item : inlines) {
            if (const auto* text = std::get_if<std::string>(&item)) {
                add_text(*text);
                continue;
            }
            const auto& link = std::get<Hyperlink>(item);
            if (link.target.empty()) add_text(link.display);
            else result.emplace_back(Hyperlink{link.display, link.target, std::nullopt});
        }
        return result;
    }

    static bool same_inlines(const std::vector<Inline>& read_back, const std::vector<Inline>& written) {
        std::vector<Inline> expected = comparable(written);
        for (Inline& item : expected)
            if (auto* text = std::get_if<std::string>(&item)) *text = with_line_feeds(*text);
        return comparable(read_back) == expected;
    }

    // A cell's paragraphs joined by "<br>". A paragraph whose least form ends
    // in a backslash is written escaped instead when a "<br>" follows it, or
    // the backslash would keep the break from reading as one.
    void render_cell(const TableCell& cell) {
        for (std::size_t i = 0; i < cell.content.size(); ++i) {
            if (i > 0) out.append("<br>");
            const std::size_t start = out.size();
            render_inlines(cell.content[i].inlines, Escape::TableCell);
            if (i + 1 < cell.content.size() && out.size() > start && out.back() == '\\') {
                out.resize(start);
                render_inlines_as(cell.content[i].inlines, Escape::TableCell, TextEscape::Links);
            }
        }
    }

    void render_row(const TableRow& row) {
        out.push_back('|');
        for (const TableCell& cell : row) {
            out.push_back(' ');
            render_cell(cell);
            out.append(" |");
        }
        out.push_back('\n');
    }

    // Caption, header row, separator and data rows; the caller adds the blank line.
    void render_table(const Table& table) {
        if (table.caption) {
            out.append("### ");
            out.append(*table.caption);
            out.push_back('\n');
        }
        bool promote = options.use_first_row_as_header && !table.rows.empty();
        std::size_t columns = 0;
        if (promote) {
            render_row(table.rows.front());
            columns = table.rows.front().size();
        } else {
            out.push_back('|');
            for (const std::string& name : table.headers) {
                out.push_back(' ');
                escape_table_cell(out, name);
                out.append(" |");
            }
            out.push_back('\n');
            columns = table.headers.size();
        }
        write_separator_row(out, columns);
        for (std::size_t r = promote ? 1 : 0; r < table.rows.size(); ++r) render_row(table.rows[r]);
    }

    void render_comment(const Comment& comment, Escape escape) {
        out.append("[^");
        out.append(comment.id);
        if (!comment.author.empty()) {
            out.push_back('|');
            append_line(comment.author, escape);
        }
        out.append("]: ");
        append_line(comment.text, escape);
        out.push_back('\n');
    }

    void render_comments(const std::vector<Comment>& comments, Escape escape) {
        if (comments.empty()) return;
        out.append("### Comments\n");
        for (const Comment& comment : comments) render_comment(comment, escape);
        out.push_back('\n');
    }

    // A paragraph is one line; one that would read as a heading, a table or
    // a separator starts with a backslash that the parser removes.
    void render_paragraph(const Paragraph& paragraph) {
        const std::size_t start = out.size();
        render_inlines(paragraph.inlines, Escape::None);
        if (line_reads_as_structure(std::string_view(out).substr(start))) out.insert(start, 1, '\\');
        out.push_back('\n');
    }

    void render_block(const Block& block) {
        if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            render_paragraph(*paragraph);
        } else if (const auto* table = std::get_if<Table>(&block)) {
            render_table(*table);
            out.push_back('\n');
        } else {
            out.append("---\n\n");
        }
    }

    void render_sheets(const std::vector<Sheet>& sheets) {
        for (const Sheet& sheet : sheets) {
            out.append("## Sheet: ");
            append_line(sheet.name, Escape::None);
            out.append("\n\n");
            for (const Table& table : sheet.tables) {
                render_table(table);
                out.push_back('\n');
            }
            if (options.include_formulas && !sheet.formulas.empty()) {
                write_formulas(out, sheet.formulas, human());
            }
        }
    }

    // Header and footer parts are recognised by the first six bytes of their name.
    static bool is_header_or_footer(std::string_view name) {
        return name.starts_with("header") || name.starts_with("footer");
    }

    void render_sections(const std::vector<Section>& sections) {
        bool first = true;
        for (const Section& section : sections) {
            if (!options.include_headers_footers && is_header_or_footer(section.name)) continue;
            if (!first) out.push_back('\n');
            first = false;
            out.append("## Section: ");
            append_line(section.name, Escape::None);
            out.append("\n\n");
            for (const Block& block : section.blocks) render_block(block);
            render_comments(section.comments, Escape::None);
        }
    }

    static bool all_text(const Paragraph& paragraph) {
        for (const Inline& item : paragraph.inlines) {
            if (!std::holds_alternative<std::string>(item)) return false;
        }
        return true;
    }

    // The slide's title usually stands again as its first paragraph: the
    // first all-text paragraph that equals the title (both trimmed) is dropped.
    void render_slide_blocks(const Slide& slide) {
        bool looking_for_title = slide.title.has_value();
        std::string_view title = looking_for_title ? trim(*slide.title) : std::string_view{};
        std::string scratch;
        for (const Block& block : slide.blocks) {
            const auto* paragraph = std::get_if<Paragraph>(&block);
            if (looking_for_title && paragraph != nullptr && all_text(*paragraph)) {
                scratch.clear();
                for (const Inline& item : paragraph->inlines) scratch += std::get<std::string>(item);
                if (trim(scratch) == title) {
                    looking_for_title = false;
                    continue;
                }
            }
            render_block(block);
        }
    }

    void render_slides(const std::vector<Slide>& slides) {
        for (const Slide& slide : slides) {
            out.append("## Slide ");
            append_number(slide.number);
            if (slide.title) {
                out.append(" - ");
                append_line(*slide.title, Escape::Pipes);
            }
            out.append("\n\n");
            render_slide_blocks(slide);
            if (slide.notes && !slide.notes->empty()) {
                out.append("### Notes\n");
                for (const Paragraph& note : *slide.notes) render_paragraph(note);
                out.push_back('\n');
            }
            render_comments(slide.comments, Escape::Pipes);
        }
    }

    void render_pages(const std::optional<PdfContent>& pdf) {
        if (!pdf) return;
        reserve_for_pages(pdf->pages);
        for (const PdfPage& page : pdf->pages) {
            out.append("## Page: ");
            append_number(page.number);
            out.append("\n\n");
            if (page.markdown.empty()) continue;
            out.append(page.markdown);
            if (!page.markdown.ends_with('\n')) out.push_back('\n');
            out.push_back('\n');
        }
    }

    // The pages' text is known before any is written: reserving it once
    // keeps a long document from growing the output by doubling while the
    // pages are still held (the old and the new buffer resident together).
    void reserve_for_pages(const std::vector<PdfPage>& pages) {
        std::size_t size = out.size();
        for (const PdfPage& page : pages) size += page.markdown.size() + kPageHeadingBytes;
        out.reserve(size);
    }
};

std::string_view kind_marker_name(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::Xlsx: return "xlsx";
        case DocumentKind::Docx: return "docx";
        case DocumentKind::Pptx: return "pptx";
        case DocumentKind::Pdf: return "pdf";
    }
    return "xlsx";
}

}  // namespace

std::string render_markdown(const DocumentIr& document, const RenderOptions& options) {
    std::string out;
    Renderer renderer{options, out};
    if (options.include_frontmatter) write_marker_comment(out, kind_marker_name(document.kind), options);
    if (options.include_document_properties && document.properties) {
        write_properties_block(out, *document.properties, renderer.human());
    }
    switch (document.kind) {
        case DocumentKind::Xlsx: renderer.render_sheets(document.sheets); break;
        case DocumentKind::Docx: renderer.render_sections(document.sections); break;
        case DocumentKind::Pptx: renderer.render_slides(document.slides); break;
        case DocumentKind::Pdf: renderer.render_pages(document.pdf); break;
    }
    return out;
}

}  // namespace quorvane

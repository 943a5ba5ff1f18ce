#include "writer/line_writer.hpp"

#include <array>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <optional>
#include <string_view>
#include <utility>

#include "core/utf8.hpp"
#include "writer/text_chars.hpp"
#include "writer/analysis.hpp"
#include "writer/line_kinds.hpp"
#include "writer/line_text.hpp"
#include "writer/page_text.hpp"
#include "writer/postprocess.hpp"

namespace folioscope {

namespace {

// The largest finite float: every line lies below it, so a page's first line
// always opens a paragraph.
constexpr float kPageStartY = 3.4028235e38f;
constexpr std::string_view kFence = "```\n";

constexpr std::array<std::string_view, 4> kBullets = {"\u2022", "\u25CB", "\u25CF", "\u25E6"};

// The blocks of one page not yet written, by position in the page's list,
// and the highest of their positions: a line at or above it needs no scan,
// so placing blocks costs nothing per line once they are written.
struct PendingBlocks {
    std::vector<std::size_t> positions;
    float highest = -std::numeric_limits<float>::infinity();
};

using Pending = std::unordered_map<std::uint32_t, PendingBlocks>;

struct Inputs : LineContext {
    const TablesByPage& tables;
    const ImagesByPage& images;
    const AreaSplitPages& area_split_pages;
    const StructRoleMap* roles;
    const std::unordered_set<std::uint32_t>& line_pages;
};

// The writer's state: the open blocks the line kinds read, and the rest.
struct MarkdownWriter : OpenBlocks {
    // The pages written so far, and the text of the page being written.
    std::vector<PageMarkdown> pages;
    std::uint32_t output_page = 0;
    PageText output;
    std::uint32_t current_page = 0;
    bool quote_open = false;
    bool code_block_open = false;
    // The open paragraph: the right end of its last line and of its widest
    // one, and whether its last line is all bold.
    float paragraph_line_right = 0.0f;
    float paragraph_block_right = 0.0f;
    bool paragraph_line_bold = false;
    bool paragraph_line_hyphen = false;
    std::size_t paragraph_line_words = 0;
    float prev_y = kPageStartY;
    float prev_first_x = 0.0f;
    bool prev_dot_leaders = false;
    Pending pending_tables;
    Pending pending_images;

    void close_quote() {
        if (quote_open) output += '\n';
        quote_open = false;
    }
    void close_paragraph() {
        if (paragraph_open) output += "\n\n";
        paragraph_open = false;
    }
    void close_fence() {
        if (code_block_open) output += kFence;
        code_block_open = false;
    }
    // Ends the text of the page being written and begins `page`'s. Text
    // before the first page is kept only when there is some.
    void begin_page_text(std::uint32_t page) {
        end_page_text();
        output_page = page;
    }
    void end_page_text() {
        if (output_page != 0 || !output.empty()) pages.push_back({output_page, output.release()});
    }
    bool wrote_anything() const { return !pages.empty() || !output.empty(); }
};

template <typename Entry>
PendingBlocks& pending_of(Pending& pending, const std::vector<Entry>& entries, std::uint32_t page, float Entry::*y) {
    auto [found, inserted] = pending.try_emplace(page);
    if (inserted) {
        for (std::size_t position = 0; position < entries.size(); ++position) {
            found->second.positions.push_back(position);
            found->second.highest = std::max(found->second.highest, entries[position].*y);
        }
    }
    return found->second;
}

// Writes, in list order, the page's pending blocks that lie above `line_y`
// (all of them when `line_y` is absent).
template <typename Map>
void write_blocks(MarkdownWriter& writer, const Map& map, Pending& pending, std::uint32_t page,
                  std::optional<float> line_y, float Map::mapped_type::value_type::*y) {
    auto entries = map.find(page);
    if (entries == map.end()) return;
    PendingBlocks& blocks = pending_of(pending, entries->second, page, y);
    if (blocks.positions.empty() || (line_y && !(blocks.highest > *line_y))) return;
    std::vector<std::size_t> kept;
    float highest = -std::numeric_limits<float>::infinity();
    for (std::size_t position : blocks.positions) {
        const auto& entry = entries->second[position];
        if (line_y && !(entry.*y > *line_y)) {
            kept.push_back(position);
            highest = std::max(highest, entry.*y);
            continue;
        }
        if (line_y) writer.close_quote();
        writer.close_paragraph();
        writer.output += '\n';
        writer.output += entry.markdown;
        writer.output += '\n';
    }
    blocks.positions = std::move(kept);
    blocks.highest = highest;
}

void emit_page_blocks(MarkdownWriter& writer, const Inputs& in, std::uint32_t page) {
    write_blocks(writer, in.tables, writer.pending_tables, page, std::nullopt, &RenderedTable::top);
    write_blocks(writer, in.images, writer.pending_images, page, std::nullopt, &PlacedImage::y);
}

template <typename Map>
bool has_unwritten_blocks(const Map& map, const Pending& pending, std::uint32_t page) {
    if (map.find(page) == map.end()) return false;
    auto found = pending.find(page);
    return found == pending.end() || !found->second.positions.empty();
}

// The blocks of a page that has no line of its own, written at its place in
// page order as the page's own text: otherwise its tables would read as the
// previous page's and land in that page of the document. A page whose
// blocks are all written gets no second text.
void write_lineless_page_blocks(MarkdownWriter& writer, const Inputs& in, std::uint32_t page) {
    if (!has_unwritten_blocks(in.tables, writer.pending_tables, page) &&
        !has_unwritten_blocks(in.images, writer.pending_images, page)) {
        return;
    }
    writer.begin_page_text(page);
    emit_page_blocks(writer, in, page);
}

void change_page(MarkdownWriter& writer, const Inputs& in, std::uint32_t page) {
    if (writer.current_page != 0) {
        if (writer.code_block_open) writer.output += kFence;
        emit_page_blocks(writer, in, writer.current_page);
        if (writer.quote_open) writer.output += '\n';
        writer.close_paragraph();
        writer.output += "\n\n";
        writer.code_block_open = false;
        writer.quote_open = false;
    }
    // Pages without lines get their blocks at their place in page order. A
    // page whose lines come later (pages assembled from column areas follow
    // all others) keeps its blocks for its own lines.
    for (std::uint32_t q : in.stats.block_pages) {
        if (q <= writer.current_page || q >= page || in.line_pages.contains(q)) continue;
        write_lineless_page_blocks(writer, in, q);
        writer.close_paragraph();
        writer.output += "\n\n";
    }
    writer.current_page = page;
    writer.prev_first_x = 0.0f;
    writer.begin_page_text(page);
    writer.prev_y = kPageStartY;
}

void emit_blocks_above(MarkdownWriter& writer, const Inputs& in, const TextLine& line) {
    write_blocks(writer, in.tables, writer.pending_tables, line.page, line.y, &RenderedTable::top);
    write_blocks(writer, in.images, writer.pending_images, line.page, line.y, &PlacedImage::y);
}

LineFacts gather_facts(const Inputs& in, const TextLine& line, std::size_t index, float prev_y) {
    LineFacts facts;
    facts.index = index;
    facts.plain = trimmed_line_text(line, false, false);
    if (in.options.bold_markers || in.options.italic_markers) {
        std::string marked = trimmed_line_text(line, in.options.bold_markers, in.options.italic_markers);
        if (marked != facts.plain) facts.marked = std::move(marked);
    }
    facts.first_x = line.items.empty() ? 0.0f : line.items.front().x;
    facts.size = line.items.empty() ? in.stats.body.body_size : line.items.front().font_size;
    facts.words = text::word_count_up_to(facts.plain, kCountedWords);
    facts.dy = prev_y - line.y;
    if (in.roles) facts.role = line_structure_type(line, in.roles);
    facts.all_bold = !line.items.empty();
    for (const TextItem& item : line.items) facts.all_bold = facts.all_bold && item.bold;
    return facts;
}

// Notes the open paragraph's last line.
void note_paragraph_line(MarkdownWriter& writer, const TextLine& line, const LineFacts& facts, bool opens) {
    const float right = line.items.empty() ? std::numeric_limits<float>::quiet_NaN() : right_end_of(line);
    writer.paragraph_line_right = right;
    writer.paragraph_block_right = opens ? right : std::fmax(writer.paragraph_block_right, right);
    writer.paragraph_line_bold = facts.all_bold;
    writer.paragraph_line_hyphen = facts.plain.ends_with('-');
    writer.paragraph_line_words = facts.words;
}

// A line of running text that wraps holds at least this many words: shorter
// lines (labels, a title set one word a line) are not judged wrapped by
// their length.
constexpr std::size_t kMinWrappedLineWords = 5;

// This all-bold line goes on with the open paragraph, whatever the weight
// of its lines: the line above broke a word ("dif-") or this one opens in
// lower case; or the line above is all bold too, holds a run of words and
// ran to the paragraph's right edge with no room left for this line's first
// word, and this line reaches no further. A paragraph set in bold (an
// abstract) stays one paragraph; a bold line after a line cut short, a
// short label or a plain line still opens a block of its own.
bool continues_open_paragraph(const MarkdownWriter& writer, const TextLine& line, const LineFacts& facts) {
    if (!writer.paragraph_open || line.items.empty()) return false;
    if (writer.paragraph_line_hyphen) return true;
    const std::optional<char32_t> first = text::first_char(facts.plain);
    if (first && is_lower_char(*first)) return true;
    if (!writer.paragraph_line_bold || writer.paragraph_line_words < kMinWrappedLineWords) return false;
    // A lone word that ends no sentence is a label under the line, not its text.
    if (facts.words < 2 && !facts.plain.ends_with('.')) return false;
    // The paragraph's right edge is known from its lines so far: a line
    // reaching past it is not their wrapped text.
    const float slack = kWrapSpaceShare * facts.size;
    if (!(right_end_of(line) <= writer.paragraph_block_right + slack)) return false;
    const float room = writer.paragraph_block_right - writer.paragraph_line_right;
    return room <= first_word_width(line) + slack;
}

void break_paragraphs(MarkdownWriter& writer, const Inputs& in, const TextLine& line, const LineFacts& facts) {
    if (writer.paragraph_open && in.options.bold_markers && facts.all_bold && facts.words <= kMaxHeadingWords &&
        !continues_open_paragraph(writer, line, facts)) {
        writer.close_paragraph();
    }
    const float old_first_x = writer.prev_first_x;
    writer.prev_y = line.y;
    writer.prev_first_x = facts.first_x;
    const float gap = std::fabs(facts.dy);
    const float paragraph_gap = in.stats.paragraph_gap;
    // A jump of the line start to another column area on the same band.
    if (in.area_split_pages.contains(line.page) && gap <= paragraph_gap &&
        std::fabs(old_first_x - facts.first_x) > 50.0f) {
        writer.close_paragraph();
        return;
    }
    if (gap > paragraph_gap) {
        writer.close_paragraph();
        writer.close_quote();
    }
}

// Notes the open list item's last line.
void note_list_line(MarkdownWriter& writer, const TextLine& line, const LineFacts& facts, bool opens_item) {
    if (line.items.empty()) return;
    const float right = right_end_of(line);
    writer.list_line_right = right;
    writer.list_block_right = opens_item ? right : std::fmax(writer.list_block_right, right);
    if (opens_item) writer.list_size = facts.size;
    writer.list_line_bold = facts.all_bold;
}

// "• x", "**• x" and "*• x" become "- x", "- **x" and "- *x"; other markers
// stay as written.
std::string list_text(std::string_view styled) {
    std::string_view s = text::trim_start(styled);
    for (std::string_view bullet : kBullets) {
        for (std::string_view emphasis : {std::string_view(), std::string_view("**"), std::string_view("*")}) {
            if (!s.starts_with(emphasis) || !s.substr(emphasis.size()).starts_with(bullet)) continue;
            std::string out = "- ";
            out += emphasis;
            out += text::trim_start(s.substr(emphasis.size() + bullet.size()));
            return out;
        }
    }
    return std::string(s);
}

// The same join across the lines of an open quote: the written quote line
// ends in "-" and its line break, and the next quote line goes on from it.
bool join_broken_quote_word(PageText& out, std::string_view next) {
    if (!out.ends_with_line_break()) return false;
    out.take_line_break();
    if (out.join_broken_word(next)) return true;
    out += '\n';
    return false;
}

void write_caption(MarkdownWriter& writer, const LineFacts& facts) {
    writer.close_quote();
    writer.close_paragraph();
    // After a list's last item a caption would read as its continuation.
    if (writer.list_open) {
        writer.output += '\n';
        writer.list_open = false;
        writer.list_x.reset();
    }
    writer.output += facts.styled();
    writer.output += "\n\n";
}

void write_heading(MarkdownWriter& writer, const LineFacts& facts, int level) {
    writer.close_quote();
    writer.close_paragraph();
    writer.output.append(static_cast<std::size_t>(level), '#');
    writer.output += ' ';
    writer.output += facts.plain;
    writer.output += "\n\n";
    writer.list_open = false;
}

// Opens a list item with the line's text, written after `marker`.
void write_list_item(MarkdownWriter& writer, const TextLine& line, const LineFacts& facts, std::string_view marker,
                     std::string_view text) {
    writer.output += marker;
    writer.output += text;
    writer.output += '\n';
    writer.list_open = true;
    writer.list_x = line.items.empty() ? std::nullopt : std::optional<float>(facts.first_x);
    note_list_line(writer, line, facts, true);
}

// The open list item's text goes on: its line break is taken back and the
// line joined on.
void write_list_continuation(MarkdownWriter& writer, const TextLine& line, const LineFacts& facts) {
    PageText& out = writer.output;
    std::string_view styled = facts.styled();
    if (out.ends_with_line_break()) {
        out.take_line_break();
        styled = out.continue_emphasis(styled);
        if (!out.join_broken_word(styled)) out += ' ';
    }
    out += styled;
    out += '\n';
    writer.list_open = true;
    note_list_line(writer, line, facts, false);
}

void write_struct_quote(MarkdownWriter& writer, const LineFacts& facts) {
    writer.close_quote();
    writer.close_paragraph();
    writer.output += "> ";
    writer.output += facts.styled();
    writer.output += '\n';
}

void write_centred(MarkdownWriter& writer, const LineFacts& facts) {
    writer.close_quote();
    writer.close_paragraph();
    writer.output += "<center>";
    writer.output += facts.styled();
    writer.output += "</center>\n\n";
}

void write_indented_quote(MarkdownWriter& writer, const LineFacts& facts) {
    if (!writer.quote_open) {
        writer.close_paragraph();
    } else if (join_broken_quote_word(writer.output, facts.styled())) {
        writer.output += facts.styled();
        writer.output += '\n';
        return;
    }
    writer.output += "> ";
    writer.output += facts.styled();
    writer.output += '\n';
    writer.quote_open = true;
}

void write_code(MarkdownWriter& writer, const LineFacts& facts) {
    writer.close_quote();
    writer.close_paragraph();
    if (!writer.code_block_open) writer.output += kFence;
    writer.output += facts.plain;
    writer.output += '\n';
    writer.code_block_open = true;
}

// A table-of-contents line stays on a line of its own, and so does the line
// after one; other lines join the open paragraph.
void write_paragraph_line(MarkdownWriter& writer, const TextLine& line, const LineFacts& facts) {
    PageText& out = writer.output;
    const bool leaders = has_dot_leaders(facts.plain);
    std::string_view styled = facts.styled();
    if (writer.paragraph_open && (leaders || writer.prev_dot_leaders)) {
        out += '\n';
    } else if (writer.paragraph_open) {
        styled = out.continue_emphasis(styled);
        if (!out.join_broken_word(styled)) out += ' ';
    }
    out += styled;
    note_paragraph_line(writer, line, facts, !writer.paragraph_open);
    writer.paragraph_open = true;
    writer.prev_dot_leaders = leaders;
}

// Writes the line as its kind says. Captions, headings and list lines set
// the open list themselves; after any other line no list is open.
void write_line(MarkdownWriter& writer, const TextLine& line, const LineFacts& facts, const LineClass& kind) {
    switch (kind.kind) {
        case LineKind::Caption: return write_caption(writer, facts);
        case LineKind::Heading: return write_heading(writer, facts, kind.level);
        case LineKind::StructListItem:
            writer.close_paragraph();
            return write_list_item(writer, line, facts, "- ", facts.styled());
        case LineKind::ListItem:
            writer.close_quote();
            writer.close_paragraph();
            return write_list_item(writer, line, facts, "", list_text(facts.styled()));
        case LineKind::ListContinuation: return write_list_continuation(writer, line, facts);
        case LineKind::StructQuote: write_struct_quote(writer, facts); break;
        case LineKind::Centered: write_centred(writer, facts); break;
        case LineKind::IndentedQuote: write_indented_quote(writer, facts); break;
        case LineKind::Code: write_code(writer, facts); break;
        case LineKind::Paragraph: write_paragraph_line(writer, line, facts); break;
    }
    if (writer.list_open) writer.list_x.reset();
    writer.list_open = false;
}

// Room reserved for each line's Markdown beyond its items' text: spaces,
// line breaks and the markers of a heading, a list item or emphasis.
constexpr std::size_t kLineMarkupBytes = 16;

// Reserves the page's Markdown at once from its lines (those from `index`
// on that share its page), so that a long page is not grown by doubling,
// with its old and new copies both held at each step. A page that writes
// more (tables, images, links) grows on from there.
void reserve_page_text(MarkdownWriter& writer, const Inputs& in, std::size_t index) {
    const std::vector<TextLine>& lines = in.stats.lines;
    std::size_t size = writer.output.size();
    for (std::size_t i = index; i < lines.size() && lines[i].page == lines[index].page; ++i) {
        size += kLineMarkupBytes;
        for (const TextItem& item : lines[i].items) size += item.text.size() + 1;
    }
    writer.output.reserve(size);
}

void write_text_line(MarkdownWriter& writer, const Inputs& in, const TextLine& line, std::size_t index) {
    if (line.page != writer.current_page) {
        change_page(writer, in, line.page);
        reserve_page_text(writer, in, index);
    }
    emit_blocks_above(writer, in, line);
    LineFacts facts = gather_facts(in, line, index, writer.prev_y);
    break_paragraphs(writer, in, line, facts);
    if (facts.styled().empty()) return;
    const LineClass kind = classify_line(in, writer, line, facts);
    if (!kind.code) writer.close_fence();
    if (kind.ends_quote) writer.close_quote();
    write_line(writer, line, facts, kind);
}

void finish(MarkdownWriter& writer, const Inputs& in) {
    writer.close_fence();
    emit_page_blocks(writer, in, writer.current_page);
    for (std::uint32_t q : in.stats.block_pages) {
        if (q <= writer.current_page || in.line_pages.contains(q)) continue;
        if (writer.quote_open) writer.output += '\n';
        writer.quote_open = false;
        writer.close_paragraph();
        if (writer.wrote_anything()) writer.output += "\n\n";
        write_lineless_page_blocks(writer, in, q);
    }
    if (writer.quote_open) writer.output += '\n';
    if (writer.paragraph_open) writer.output += '\n';
}

// The pages as the writer writes them, before their clean-up. The lines are
// dropped on return, so they are not held beside the cleaned-up pages.
std::vector<PageMarkdown> written_pages(std::vector<TextLine> lines, const MarkdownOptions& options,
                                        const TablesByPage& tables, const ImagesByPage& images,
                                        const AreaSplitPages& area_split_pages, const StructRoleMap* roles) {
    const DocumentStats stats = measure_document(std::move(lines), options, tables, images, roles);
    std::unordered_set<std::uint32_t> line_pages;
    for (const TextLine& line : stats.lines) line_pages.insert(line.page);
    const Inputs in{{options, stats}, tables, images, area_split_pages, roles, line_pages};
    MarkdownWriter writer;
    for (std::size_t i = 0; i < stats.lines.size(); ++i) write_text_line(writer, in, stats.lines[i], i);
    finish(writer, in);
    writer.end_page_text();
    return std::move(writer.pages);
}

}  // namespace

std::vector<PageMarkdown> lines_to_markdown(std::vector<TextLine> lines, const MarkdownOptions& options,
                                            TablesByPage tables, ImagesByPage images, AreaSplitPages area_split_pages,
                                            const StructRoleMap* roles) {
    if (lines.empty() && tables.empty() && images.empty()) return {};
    std::vector<PageMarkdown> pages = written_pages(std::move(lines), options, tables, images, area_split_pages, roles);
    CleanUpCarry carry;
    for (PageMarkdown& page : pages) page.markdown = clean_up_page(std::move(page.markdown), options, carry);
    return pages;
}

}  // namespace folioscope

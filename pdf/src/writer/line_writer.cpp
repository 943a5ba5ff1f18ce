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
#include "fonts/font_style.hpp"
#include "writer/analysis.hpp"
#include "writer/line_kinds.hpp"
#include "writer/line_text.hpp"
#include "writer/postprocess.hpp"

namespace folioscope {

namespace {

// The largest finite float: every line lies below it, so a page's first line
// always opens a paragraph.
constexpr float kPageStartY = 3.4028235e38f;
constexpr std::string_view kFence = "```\n";

constexpr std::array<std::string_view, 6> kBulletStarts = {"\u2022 ", "\u25CF ", "\u25CB ", "\u25E6 ", "- ", "* "};
constexpr std::array<std::string_view, 4> kBullets = {"\u2022", "\u25CB", "\u25CF", "\u25E6"};

enum class LineKind {
    Caption, Heading, StructListItem, ListItem, ListContinuation, StructQuote, Centered, IndentedQuote, Code, Paragraph
};

// The blocks of one page not yet written, by position in the page's list,
// and the highest of their positions: a line at or above it needs no scan,
// so placing blocks costs nothing per line once they are written.
struct PendingBlocks {
    std::vector<std::size_t> positions;
    float highest = -std::numeric_limits<float>::infinity();
};

using Pending = std::unordered_map<std::uint32_t, PendingBlocks>;

struct Inputs {
    const MarkdownOptions& options;
    const DocumentStats& stats;
    const TablesByPage& tables;
    const ImagesByPage& images;
    const AreaSplitPages& area_split_pages;
    const StructRoleMap* roles;
    const std::unordered_set<std::uint32_t>& line_pages;
};

struct MarkdownWriter {
    // The pages written so far, and the text of the page being written.
    std::vector<PageMarkdown> pages;
    std::uint32_t output_page = 0;
    std::string output;
    std::uint32_t current_page = 0;
    bool paragraph_open = false;
    bool quote_open = false;
    bool code_block_open = false;
    bool list_open = false;
    std::optional<float> list_x;
    // The open list item: the right end of its last line and of its widest
    // one, the size of its text and whether its last line is all bold.
    float list_line_right = 0.0f;
    float list_block_right = 0.0f;
    float list_size = 0.0f;
    bool list_line_bold = false;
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
        if (output_page != 0 || !output.empty()) pages.push_back({output_page, std::move(output)});
        output.clear();
    }
    bool wrote_anything() const { return !pages.empty() || !output.empty(); }
};

// The line rules look at word counts of up to 15; counting stops past them.
constexpr std::size_t kCountedWords = 16;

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

bool has_role(const LineFacts& facts, StructRole role) { return facts.role == role; }

std::size_t dot_runs(std::string_view plain) {
    std::size_t runs = 0;
    std::size_t run = 0;
    for (char c : plain) {
        run = c == '.' ? run + 1 : 0;
        if (run == 3) ++runs;
    }
    return runs;
}

// Table-of-contents lines: "...." or at least two runs of three dots.
bool has_dot_leaders(std::string_view plain) {
    return plain.find("....") != std::string_view::npos || dot_runs(plain) >= 2;
}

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

// A line indented past the item's marker by more than this share of its
// size hangs under the item's text.
constexpr float kHangingIndentShare = 0.25f;
// A word gap, as a share of the size, counted with the first word when
// asking whether it would have fit at the end of the line above.
constexpr float kWrapSpaceShare = 0.5f;

// NaN when the last item's width is unknown: no wrap is judged from it.
float right_end_of(const TextLine& line) {
    const TextItem& last = line.items.back();
    return last.width > 0.0f ? last.x + last.width : std::numeric_limits<float>::quiet_NaN();
}

// The width of the line's first word, estimated from its first item's
// width shared out over that item's characters.
float first_word_width(const TextLine& line) {
    const TextItem& item = line.items.front();
    const std::string_view t = text::trim(item.text);
    const std::size_t chars = text::char_count(t);
    if (chars == 0) return 0.0f;
    const std::size_t word = text::char_count(t.substr(0, std::min(t.find(' '), t.size())));
    return item.width * static_cast<float>(word) / static_cast<float>(chars);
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
    if (first && text::is_lower(*first)) return true;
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
    if (writer.paragraph_open && in.options.bold_markers && facts.all_bold && facts.words <= 15 &&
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

bool has_monospace_font(const TextLine& line, bool monospace_body) {
    for (std::size_t i = 0; i < line.items.size(); ++i) {
        // The items of a line mostly share a font, judged once. The font's
        // BaseFont counts (producers that name every font F1, F2) as well as
        // its resource name, unless the body itself is set in a monospace
        // font (a typed transcript), where it marks no code.
        if (line.items[i].monospace && !monospace_body) return true;
        if (i > 0 && line.items[i].font == line.items[i - 1].font) continue;
        if (is_monospace_font_name(line.items[i].font)) return true;
    }
    return false;
}

bool starts_with_any(std::string_view s, std::span<const std::string_view> prefixes) {
    for (std::string_view prefix : prefixes) {
        if (s.starts_with(prefix)) return true;
    }
    return false;
}

// The list item's last line was cut short of its block's right edge by more
// than this line's first word needs: the item ended there, and a line at its
// marker's x starts a block of its own. Unknown widths decide nothing.
bool ends_list_block(const MarkdownWriter& writer, const TextLine& line, const LineFacts& facts) {
    const float block_right = std::fmax(writer.list_block_right, right_end_of(line));
    const float room = block_right - writer.list_line_right;
    return room > first_word_width(line) + kWrapSpaceShare * facts.size;
}

// The line goes on with the open list item: it lies at or right of the
// item's marker and is the item's text wrapped: indented under it, or at
// the marker's x after a line that ran to the block's right edge. A line
// set at a heading's size, or at the marker's x all in bold after one that
// is not, heads what follows instead.
bool continues_list(const MarkdownWriter& writer, const TextLine& line, const LineFacts& facts) {
    if (!writer.list_open || line.items.empty() || !writer.list_x || !(*writer.list_x - 5.0f <= facts.first_x) ||
        !(facts.first_x <= *writer.list_x + 50.0f)) {
        return false;
    }
    if (writer.list_size > 0.0f && facts.size >= kMinHeadingRatio * writer.list_size) return false;
    if (facts.first_x > *writer.list_x + kHangingIndentShare * facts.size) return true;
    const std::optional<char32_t> first = text::first_char(facts.plain);
    if (facts.all_bold && !writer.list_line_bold && first && !text::is_lower(*first)) return false;
    return !ends_list_block(writer, line, facts);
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

// The next line of the same page goes on with the sentence: it follows
// within the paragraph gap and opens in lower case, or this line ends in a
// hyphen. Such a line is never a heading.
bool continues_on_next_line(const Inputs& in, const LineFacts& facts) {
    if (facts.plain.ends_with('-') || facts.plain.ends_with(',')) return true;
    if (facts.index + 1 >= in.stats.lines.size()) return false;
    const TextLine& line = in.stats.lines[facts.index];
    const TextLine& next = in.stats.lines[facts.index + 1];
    if (next.page != line.page || !(line.y - next.y <= in.stats.paragraph_gap)) return false;
    const std::optional<char32_t> first = text::first_char(text::trim_start(trimmed_line_text(next, false, false)));
    return first && text::is_lower(*first);
}

// A title in a text column is narrower than this share of the line below it.
constexpr float kTitleWidthShare = 0.8f;

// A numbered section title set off by less than a paragraph gap (small
// capitals at the body size, a tight layout) still stands on its own line
// when the line before it ends a sentence and the line after it opens one.
bool set_off_between_sentences(const Inputs& in, const LineFacts& facts, std::string_view next_text) {
    if (facts.index == 0 || !reads_as_numbered_section_title(facts.plain)) return false;
    const TextLine& previous = in.stats.lines[facts.index - 1];
    if (previous.page != in.stats.lines[facts.index].page) return false;
    const std::string previous_text = trimmed_line_text(previous, false, false);
    const std::optional<char32_t> end = text::last_char(text::trim(previous_text));
    const std::optional<char32_t> opening = text::first_char(next_text);
    return end && std::u32string_view(U".!?:").find(*end) != std::u32string_view::npos && opening &&
           text::is_upper(*opening);
}

// Whether the line ends well short of where the text around it does: of the
// page's right margin, or for a line of a text column of the line it heads
// (the page's margin lies beyond every column but the last).
bool ends_short_of_the_text(const Inputs& in, const TextLine& line, const TextLine& next) {
    const TextItem& last = line.items.back();
    if (line.in_column) {
        const float width = last.x + last.width - line.items.front().x;
        const TextItem& next_last = next.items.back();
        return width < kTitleWidthShare * (next_last.x + next_last.width - next.items.front().x);
    }
    if (auto found = in.stats.page_margins.find(line.page); found != in.stats.page_margins.end()) {
        const PageMargins& m = found->second;
        return last.x + last.width < m.left + 0.7f * m.width;
    }
    return true;
}

// A body-size section title on a line of its own ("II. Background",
// "3.1 Setup", "INTRODUCTION"): it stands below a paragraph gap (or, when
// numbered, between two sentences), ends well short of the text around it
// and is followed on its page by text that is not a list item.
bool stands_as_section_title(const Inputs& in, const TextLine& line, const LineFacts& facts) {
    if (line.items.empty() || !reads_as_section_title(facts.plain)) return false;
    if (facts.index + 1 >= in.stats.lines.size()) return false;
    // The text it heads: a line of running text, not a list item, another
    // label or a short line in capitals.
    const TextLine& next = in.stats.lines[facts.index + 1];
    if (next.page != line.page || next.items.empty()) return false;
    const std::string next_text = trimmed_line_text(next, false, false);
    if (!(facts.dy > in.stats.paragraph_gap) && !set_off_between_sentences(in, facts, next_text)) return false;
    if (!ends_short_of_the_text(in, line, next)) return false;
    return text::word_count_up_to(next_text, 4) >= 4 && !is_list_item(next_text) && !reads_as_section_title(next_text);
}

std::optional<int> bold_score_level(const MarkdownWriter& writer, const Inputs& in, const LineFacts& facts) {
    const float body_size = in.stats.body.body_size;
    if (!(facts.size >= 0.95f * body_size) || facts.words < 1 || facts.words > 15) return std::nullopt;
    float rarity = 0.0f;
    if (in.stats.body.counted_lines > 0) {
        auto found = in.stats.body.line_size_counts.find(size_key(facts.size));
        float count = found == in.stats.body.line_size_counts.end() ? 0.0f : static_cast<float>(found->second);
        rarity = 1.0f - count / static_cast<float>(in.stats.body.counted_lines);
    }
    const bool marked = in.stats.short_line_marks.contains(facts.index);
    float score = 0.5f * rarity;
    if (facts.all_bold) score += 0.3f;
    if (!writer.paragraph_open) score += 0.2f;
    if (marked) score += 0.3f;
    const bool enough_words = (marked || facts.all_bold) ? facts.words >= 2
                                                         : rarity >= 0.97f && facts.words >= 2 && facts.words <= 8;
    if (!enough_words || !(score >= 0.5f) || writer.paragraph_open) return std::nullopt;
    if (continues_on_next_line(in, facts)) return std::nullopt;
    return std::min<int>(static_cast<int>(std::max<std::size_t>(in.stats.tiers.tiers_used, 1)) + 1, 6);
}

// Text at a right angle to the page's own (a stamp up the margin) is no
// heading, however large it is set.
bool runs_across_page(const TextLine& line) {
    return !line.items.empty() &&
           std::all_of(line.items.begin(), line.items.end(), [](const TextItem& item) { return item.across; });
}

// Sizes up to this share over the body size may be prose whose size the
// document's body size misjudges (a page of small table lines sets it).
constexpr float kProseSizeRatio = 1.5f;

bool has_lower_letters(std::string_view word, std::size_t at_least) {
    return static_cast<std::size_t>(std::count_if(word.begin(), word.end(), [](char c) {
               return c >= 'a' && c <= 'z';
           })) >= at_least;
}

// A line of prose rather than a title: it starts lower-case (it continues a
// sentence), or it ends one: three words or more closed by a full stop after
// a word in lower case (not a numbering such as "II." or an ellipsis).
bool reads_as_sentence_part(std::string_view plain, std::size_t words) {
    const std::string_view t = text::trim(plain);
    const auto first = text::first_char(t);
    if (first && text::is_lower(*first)) return true;
    if (words < 3 || !t.ends_with('.') || t.ends_with("..")) return false;
    return has_lower_letters(text::last_word(t.substr(0, t.size() - 1)), 2);
}

std::optional<int> detected_level(const MarkdownWriter& writer, const Inputs& in, const LineFacts& facts) {
    if (facts.plain.size() < 4 || facts.words > 15) return std::nullopt;
    // Set in bold, a title may still end in a full stop or wrap onto a line
    // in lower case; plain text that does so is prose.
    if (!facts.all_bold && facts.size / in.stats.body.body_size < kProseSizeRatio &&
        reads_as_sentence_part(facts.plain, facts.words))
        return std::nullopt;
    if (runs_across_page(in.stats.lines[facts.index])) return std::nullopt;
    if (starts_with_any(text::trim_start(facts.plain), kBulletStarts)) return std::nullopt;
    const float body_size = in.stats.body.body_size;
    const std::size_t tiers_used = in.stats.tiers.tiers_used;
    const float ratio = facts.size / body_size;
    if (ratio >= 1.2f) {
        if (tiers_used == 0) {
            if (ratio >= 2.0f) return 1;
            if (ratio >= 1.5f) return 2;
            if (ratio >= 1.25f) return 3;
            return 4;
        }
        for (std::size_t i = 0; i < tiers_used; ++i) {
            if (std::fabs(facts.size - in.stats.tiers.tiers[i]) < 0.5f) return static_cast<int>(i) + 1;
        }
        if (ratio >= 1.5f) return static_cast<int>(std::min<std::size_t>(tiers_used, 3)) + 1;
    }
    if (auto level = bold_score_level(writer, in, facts)) return level;
    if (ratio < 1.2f && ratio >= 0.95f && !continues_on_next_line(in, facts) &&
        stands_as_section_title(in, in.stats.lines[facts.index], facts)) {
        return std::min<int>(static_cast<int>(std::max<std::size_t>(tiers_used, 1)) + 1, 6);
    }
    return std::nullopt;
}

std::optional<int> heading_of(const MarkdownWriter& writer, const Inputs& in, const TextLine& line,
                              const LineFacts& facts) {
    std::optional<int> structure_level;
    if (facts.role) {
        if (auto level = struct_heading_level(*facts.role); level && !in.stats.ignored_struct_levels.contains(*level)) {
            structure_level = level;
        }
    }
    const bool in_list = continues_list(writer, line, facts) && facts.dy >= 0.0f &&
                         in.stats.paragraph_gap >= facts.dy && !is_list_item(facts.plain);
    std::optional<int> detected;
    if (in.options.detect_headings && !in_list) detected = detected_level(writer, in, facts);
    return structure_level ? structure_level : detected;
}

bool is_centred(const Inputs& in, const TextLine& line, const LineFacts& facts) {
    // A line of a text column is measured against the page, not its column:
    // the middle column of three would pass line by line.
    if (!in.options.center_lines || line.items.empty() || line.in_column) return false;
    auto found = in.stats.page_margins.find(line.page);
    if (found == in.stats.page_margins.end()) return false;
    const PageMargins& m = found->second;
    const float w = m.width;
    const float right = line.items.back().x + line.items.back().width;
    const float span = right - facts.first_x;
    const float mid = (facts.first_x + right) / 2.0f;
    std::size_t bytes = 0;
    for (const TextItem& item : line.items) bytes += item.text.size();
    return w >= 50.0f && span <= 0.8f * w && facts.first_x >= m.left + 0.1f * w &&
           std::fabs(mid - m.center) <= 0.08f * w && bytes <= 120;
}

LineKind classify_line(MarkdownWriter& writer, const Inputs& in, const TextLine& line, const LineFacts& facts,
                       int& level) {
    const bool code = has_role(facts, StructRole::Code) ||
                      (in.options.detect_code_blocks && has_monospace_font(line, in.stats.monospace_body));
    if (code && has_role(facts, StructRole::Caption)) return LineKind::Caption;
    if (!code) {
        writer.close_fence();
        if (has_role(facts, StructRole::Caption)) return LineKind::Caption;
    }
    if (is_caption_line(facts.plain)) return LineKind::Caption;
    if (auto heading = heading_of(writer, in, line, facts)) {
        level = *heading;
        return LineKind::Heading;
    }
    const bool list_item = is_list_item(facts.plain);
    if (has_role(facts, StructRole::LI) && !list_item && !writer.list_open) return LineKind::StructListItem;
    if (in.options.detect_lists && list_item) return LineKind::ListItem;
    // A line set off from the list by more than a paragraph gap opens a
    // paragraph of its own.
    if (continues_list(writer, line, facts) && facts.dy < 7.0f * in.stats.body.body_size &&
        !(facts.dy > in.stats.paragraph_gap) && !list_item &&
        facts.plain.find("....") == std::string::npos && dot_runs(facts.plain) <= 1) {
        return LineKind::ListContinuation;
    }
    if (has_role(facts, StructRole::BlockQuote)) return LineKind::StructQuote;
    if (is_centred(in, line, facts)) return LineKind::Centered;
    if (in.options.indent_blockquotes) {
        if (auto found = in.stats.page_margins.find(line.page); found != in.stats.page_margins.end()) {
            const PageMargins& m = found->second;
            if (m.left_share > 0.5f && !m.multi_left && facts.first_x > m.left + 3.0f * in.stats.body.body_size) {
                return LineKind::IndentedQuote;
            }
            writer.close_quote();
        }
    }
    return code ? LineKind::Code : LineKind::Paragraph;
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

// The emphasis markers ("*", "**" or "***") at the end of `s`, or at its
// start: how many.
std::size_t stars_at_end(std::string_view s) {
    const std::size_t kept = s.find_last_not_of('*');
    return kept == std::string_view::npos ? s.size() : s.size() - kept - 1;
}

std::size_t stars_at_start(std::string_view s) { return std::min(s.find_first_not_of('*'), s.size()); }

// Markers closing the written text and the same markers opening the next
// line of its paragraph: the emphasis goes on across the line break, so
// both go and one run wraps the joined text. Returns the next line's text
// without its opening markers (unchanged when they differ).
std::string_view continue_emphasis(std::string& out, std::string_view next) {
    const std::size_t closing = stars_at_end(out);
    if (closing == 0 || closing > 3 || closing == out.size() || closing != stars_at_start(next) ||
        closing == next.size()) {
        return next;
    }
    const char before = out[out.size() - closing - 1];
    const char after = next[closing];
    if (before == ' ' || after == ' ') return next;
    out.erase(out.size() - closing);
    return next.substr(closing);
}

// A word hyphenated at the end of the written text ("sub-") whose rest
// opens the next line ("mitted ..."): the hyphen is taken away so the two
// halves join. True when it did.
bool join_broken_word(std::string& out, std::string_view next) {
    if (out.size() < 2 || out.back() != '-') return false;
    const std::optional<char32_t> before = text::last_char(std::string_view(out).substr(0, out.size() - 1));
    const std::optional<char32_t> after = text::first_char(next);
    if (!before || !after || !text::is_alphabetic(*before) || !text::is_lower(*after)) return false;
    out.pop_back();
    return true;
}

// The same join across the lines of an open quote: the written quote line
// ends in "-" and its line break, and the next quote line goes on from it.
bool join_broken_quote_word(std::string& out, std::string_view next) {
    if (out.empty() || out.back() != '\n') return false;
    out.pop_back();
    if (join_broken_word(out, next)) return true;
    out += '\n';
    return false;
}

void write_line(MarkdownWriter& writer, const TextLine& line, const LineFacts& facts, LineKind kind, int level) {
    const bool list_was_open = writer.list_open;
    std::string& out = writer.output;
    switch (kind) {
        case LineKind::Caption:
            writer.close_quote();
            writer.close_paragraph();
            // After a list's last item a caption would read as its continuation.
            if (list_was_open) {
                out += '\n';
                writer.list_open = false;
                writer.list_x.reset();
            }
            out += facts.styled();
            out += "\n\n";
            return;
        case LineKind::Heading:
            writer.close_quote();
            writer.close_paragraph();
            out.append(static_cast<std::size_t>(level), '#');
            out += ' ';
            out += facts.plain;
            out += "\n\n";
            writer.list_open = false;
            return;
        case LineKind::StructListItem:
            writer.close_paragraph();
            out += "- ";
            out += facts.styled();
            out += '\n';
            writer.list_open = true;
            writer.list_x = line.items.empty() ? std::nullopt : std::optional<float>(facts.first_x);
            note_list_line(writer, line, facts, true);
            return;
        case LineKind::ListItem:
            writer.close_quote();
            writer.close_paragraph();
            out += list_text(facts.styled());
            out += '\n';
            writer.list_open = true;
            writer.list_x = line.items.empty() ? std::nullopt : std::optional<float>(facts.first_x);
            note_list_line(writer, line, facts, true);
            return;
        case LineKind::ListContinuation: {
            std::string_view styled = facts.styled();
            if (out.ends_with('\n')) {
                out.pop_back();
                styled = continue_emphasis(out, styled);
                if (!join_broken_word(out, styled)) out += ' ';
            }
            out += styled;
            out += '\n';
            writer.list_open = true;
            note_list_line(writer, line, facts, false);
            return;
        }
        case LineKind::StructQuote:
            writer.close_quote();
            writer.close_paragraph();
            out += "> ";
            out += facts.styled();
            out += '\n';
            break;
        case LineKind::Centered:
            writer.close_quote();
            writer.close_paragraph();
            out += "<center>";
            out += facts.styled();
            out += "</center>\n\n";
            break;
        case LineKind::IndentedQuote:
            if (!writer.quote_open) {
                writer.close_paragraph();
            } else if (join_broken_quote_word(out, facts.styled())) {
                out += facts.styled();
                out += '\n';
                break;
            }
            out += "> ";
            out += facts.styled();
            out += '\n';
            writer.quote_open = true;
            break;
        case LineKind::Code:
            writer.close_quote();
            writer.close_paragraph();
            if (!writer.code_block_open) out += kFence;
            out += facts.plain;
            out += '\n';
            writer.code_block_open = true;
            break;
        case LineKind::Paragraph: {
            const bool leaders = has_dot_leaders(facts.plain);
            std::string_view styled = facts.styled();
            if (writer.paragraph_open && (leaders || writer.prev_dot_leaders)) {
                out += '\n';
            } else if (writer.paragraph_open) {
                styled = continue_emphasis(out, styled);
                if (!join_broken_word(out, styled)) out += ' ';
            }
            out += styled;
            note_paragraph_line(writer, line, facts, !writer.paragraph_open);
            writer.paragraph_open = true;
            writer.prev_dot_leaders = leaders;
            break;
        }
    }
    writer.list_open = false;
    if (list_was_open) writer.list_x.reset();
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
    int level = 0;
    LineKind kind = classify_line(writer, in, line, facts, level);
    write_line(writer, line, facts, kind, level);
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
    const Inputs in{options, stats, tables, images, area_split_pages, roles, line_pages};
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

// Slides: "## Slide {n}" or "## Slide {n} - {title}", blocks, notes, comments.
#include "parse/line_patterns.hpp"
#include "parse/readers.hpp"
#include "parse/text_scan.hpp"
#include "markdown/text_escape.hpp"

namespace quorvane::markdown_parse {

namespace {

// The list that the current line belongs to. Blocks is the start mode, and nothing switches back
// to it once a notes or comments heading has been met.
enum class SlideMode { Blocks, Notes, Comments };

void read_slide_lines(const std::vector<std::string_view>& lines, bool first_row_as_header, Slide& slide) {
    SlideMode mode = SlideMode::Blocks;
    std::size_t index = 0;
    while (index < lines.size()) {
        const std::string_view line = lines[index];
        if (line == "### Notes") {
            // The notes exist from the heading on, even when no line follows it. A second "###
            // Notes" heading in the same slide starts them afresh and drops the earlier ones.
            slide.notes.emplace();
            mode = SlideMode::Notes;
        } else if (line == "### Comments") {
            mode = SlideMode::Comments;
        } else if (mode == SlideMode::Blocks) {
            index = read_block_line(lines, index, first_row_as_header, slide.blocks);
            // read_block_line has already returned the next index, so the ++index at the end of
            // the loop must be skipped or a line would be lost.
            continue;
        } else if (line.empty() || starts_with(line, "### ")) {
            // skipped, or a heading of no known list
        } else if (mode == SlideMode::Notes) {
            // Notes mode is entered only after emplace, so slide.notes holds a value here.
            slide.notes->push_back(Paragraph{parse_inlines(paragraph_line_body(line))});
        } else if (auto comment = parse_comment_line(line)) {
            slide.comments.push_back(std::move(*comment));
        }
        ++index;
    }
}

}  // namespace

std::vector<Slide> read_slides(std::string_view body, const Frontmatter& frontmatter) {
    std::vector<Slide> slides;
    for (const HeadingChunk& chunk : split_heading_chunks(body)) {
        const auto header = match_slide_header(chunk.heading);
        if (!header) continue;
        Slide slide;
        // Digits that read_decimal_u64 refuses, such as non-ASCII ones or a number above 64 bits,
        // give slide number 0.
        slide.number = read_decimal_u64(header->number).value_or(0);
        if (header->title) slide.title = unescape_markdown_text(unescape_pipes(trim(*header->title)));
        read_slide_lines(split_chunk_lines(chunk.body), frontmatter.first_row_as_header, slide);
        slides.push_back(std::move(slide));
    }
    return slides;
}

}  // namespace quorvane::markdown_parse

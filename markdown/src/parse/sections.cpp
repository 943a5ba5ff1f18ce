// Sections: blocks under "## Section: {name}", then the comments list.
#include "parse/readers.hpp"
#include "parse/text_scan.hpp"
#include "markdown/text_escape.hpp"

namespace quorvane::markdown_parse {

namespace {

// Lines up to the exact line "### Comments" are blocks and all lines after it are comments, so no
// later heading switches back. The heading must start with the prefix, which read_sections checks
// before the call.
Section read_section(const HeadingChunk& chunk, const Frontmatter& frontmatter) {
    constexpr std::string_view prefix = "## Section: ";
    Section section;
    section.name = unescape_markdown_text(trim(chunk.heading.substr(prefix.size())));
    const std::vector<std::string_view> lines = split_chunk_lines(chunk.body);
    std::size_t index = 0;
    while (index < lines.size() && lines[index] != "### Comments") {
        index = read_block_line(lines, index, frontmatter.first_row_as_header, section.blocks);
    }
    // Without a comments heading index has reached lines.size(), so this loop does nothing.
    for (++index; index < lines.size(); ++index) {
        if (lines[index].empty()) continue;
        // A line that parse_comment_line does not accept is dropped without an error.
        if (auto comment = parse_comment_line(lines[index])) section.comments.push_back(std::move(*comment));
    }
    return section;
}

}  // namespace

std::vector<Section> read_sections(std::string_view body, const Frontmatter& frontmatter) {
    std::vector<Section> sections;
    for (const HeadingChunk& chunk : split_heading_chunks(body)) {
        if (starts_with(chunk.heading, "## Section: ")) sections.push_back(read_section(chunk, frontmatter));
    }
    return sections;
}

}  // namespace quorvane::markdown_parse

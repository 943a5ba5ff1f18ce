// Sheets: tables and formula lines under "## Sheet: {name}".
#include "parse/readers.hpp"
#include "parse/text_scan.hpp"
#include "markdown/text_escape.hpp"

namespace quorvane::markdown_parse {

namespace {

void add_formula(std::string_view line, bool human, Sheet& sheet) {
    if (auto formula = parse_formula_line(line, human)) sheet.formulas.push_back(std::move(*formula));
}

// Every branch of the loop moves index on, which is what ends it. The order of the tests matters:
// "### Formulas" also starts with "### " and would otherwise be read as a table caption.
Sheet read_sheet(const HeadingChunk& chunk, const Frontmatter& frontmatter) {
    constexpr std::string_view prefix = "## Sheet: ";
    Sheet sheet;
    sheet.name = unescape_markdown_text(trim(chunk.heading.substr(prefix.size())));
    const bool human = frontmatter.profile == MarkdownStyle::Human;
    const std::vector<std::string_view> lines = split_chunk_lines(chunk.body);
    std::size_t index = 0;
    while (index < lines.size()) {
        const std::string_view line = lines[index];
        if (line.empty()) {
            ++index;
        } else if (line == "### Formulas") {
            // The list ends at the first empty line, which is left to the outer loop. Formula
            // lines after that gap are still read, by the last branch.
            for (++index; index < lines.size() && !lines[index].empty(); ++index) add_formula(lines[index], human, sheet);
        } else if (starts_with(line, "### ") || starts_with(line, "|")) {
            TableBlock block = parse_block_lines(lines, index, frontmatter.first_row_as_header);
            sheet.tables.push_back(std::move(block.table));
            // lines_taken is at least 1, even for a caption with no table under it, so the loop
            // cannot stall here.
            index += block.lines_taken;
        } else {
            // A line of no other kind is tried as a formula and adds nothing when it does not
            // parse.
            add_formula(line, human, sheet);
            ++index;
        }
    }
    return sheet;
}

}  // namespace

std::vector<Sheet> read_sheets(std::string_view body, const Frontmatter& frontmatter) {
    std::vector<Sheet> sheets;
    for (const HeadingChunk& chunk : split_heading_chunks(body)) {
        if (starts_with(chunk.heading, "## Sheet: ")) sheets.push_back(read_sheet(chunk, frontmatter));
    }
    return sheets;
}

}  // namespace quorvane::markdown_parse

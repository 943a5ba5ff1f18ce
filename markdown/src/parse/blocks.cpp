// The blocks mode of sections and slides.
#include "parse/readers.hpp"
#include "parse/text_scan.hpp"
#include "markdown/text_escape.hpp"

namespace quorvane::markdown_parse {

// Consumes one empty line, separator, table or paragraph beginning at index, appends what it
// yields to blocks and returns the index to read next. The caller must pass an index below
// lines.size(), as it is not checked here.
std::size_t read_block_line(const std::vector<std::string_view>& lines, std::size_t index,
                            bool first_row_as_header, std::vector<Block>& blocks) {
    const std::string_view line = lines[index];
    if (line.empty()) return index + 1;
    if (line == "---") {
        blocks.emplace_back(Separator{});
        // With "---" at index 4 and an empty line at 5 the result is 6; without that empty line it
        // is 5.
        const bool blank_follows = index + 1 < lines.size() && lines[index + 1].empty();
        return index + (blank_follows ? 2 : 1);
    }
    if (starts_with(line, "### ") || starts_with(line, "|")) {
        TableBlock block = parse_block_lines(lines, index, first_row_as_header);
        blocks.emplace_back(std::move(block.table));
        return index + block.lines_taken;
    }
    blocks.emplace_back(Paragraph{parse_inlines(paragraph_line_body(line))});
    return index + 1;
}

}  // namespace quorvane::markdown_parse

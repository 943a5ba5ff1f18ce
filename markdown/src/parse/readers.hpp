#pragma once
// The readers of the four document kinds and of the properties block, each
// over the body of the text (what follows an accepted marker comment).
#include <optional>
#include <string_view>
#include <vector>

#include "core/ir.hpp"
#include "markdown/parse_pieces.hpp"

namespace quorvane::markdown_parse {

std::string_view body_after_frontmatter(std::string_view text);

std::vector<Sheet> read_sheets(std::string_view body, const Frontmatter& frontmatter);
std::vector<Section> read_sections(std::string_view body, const Frontmatter& frontmatter);
std::vector<Slide> read_slides(std::string_view body, const Frontmatter& frontmatter);
PdfContent read_pages(std::string_view body);
std::optional<DocumentProperties> read_properties(std::string_view body, MarkdownStyle profile);

// The blocks mode shared by sections and slides: reads the block that starts
// at lines[index] (an empty line is skipped) and returns the next index.
std::size_t read_block_line(const std::vector<std::string_view>& lines, std::size_t index,
                            bool first_row_as_header, std::vector<Block>& blocks);

}  // namespace quorvane::markdown_parse

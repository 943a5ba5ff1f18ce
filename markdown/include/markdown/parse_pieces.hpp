#pragma once
// The steps of the Markdown parser, each a pure function of borrowed text.
// parse_markdown is built from them; they are public so that each line form
// can be tested on its own.
#include <cstddef>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir.hpp"
#include "markdown/render_options.hpp"

namespace quorvane {

// The settings that the marker comment gives the rest of the parse.
struct Frontmatter {
    DocumentKind kind = DocumentKind::Xlsx;
    MarkdownStyle profile = MarkdownStyle::Compact;
    bool first_row_as_header = true;
};

// The marker comment on the first line, when it names a valid kind.
std::optional<Frontmatter> read_frontmatter(std::string_view text);

struct HeadingChunk {
    std::string_view heading;  // the whole heading line, untrimmed
    std::string_view body;     // up to the next heading line, trimmed
};

std::vector<HeadingChunk> split_heading_chunks(std::string_view text);
std::vector<std::string_view> split_chunk_lines(std::string_view body);

struct TableBlock {
    Table table;
    std::size_t lines_taken = 1;
};

// One table block (optional "### " caption line, then pipe-table lines) from
// the first of `lines`.
TableBlock parse_block_lines(const std::vector<std::string_view>& lines, std::size_t first,
                             bool first_row_as_header);
std::vector<std::string> split_table_row(std::string_view line);
// The cells of every pipe table of `text` (consecutive lines that start with
// "|", separator rows left out), each table's rows padded to its widest row.
std::uint64_t padded_table_cells(std::string_view text);
bool is_separator_row(std::string_view line);
TableCell cell_text_from_markdown(std::string_view cell);
std::vector<Inline> parse_inlines(std::string_view text);
std::optional<Comment> parse_comment_line(std::string_view line);
std::optional<FormulaCell> parse_formula_line(std::string_view line, bool human);
std::string unescape_pipes(std::string_view text);

}  // namespace quorvane

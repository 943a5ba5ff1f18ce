#pragma once
// The pieces of Markdown that both renderers write the same way: the render
// flags word, pipe escaping, pipe-table rows, the marker comment, the
// properties block and the formulas list. Everything appends to `out`.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir.hpp"

namespace quorvane {

// The six Markdown switches in one word: one switch per byte, in the byte's
// lowest bit. Bytes 6 and 7 stay zero.
enum class RenderFlag : unsigned {
    DocumentProperties = 0,
    HeadersFooters = 1,
    Formulas = 2,
    Frontmatter = 3,
    FirstRowAsHeader = 4,
    HumanStyle = 5,
};

constexpr std::uint64_t render_flag_bit(RenderFlag flag) {
    return std::uint64_t{1} << (8 * static_cast<unsigned>(flag));
}

constexpr bool render_flag_set(std::uint64_t flags, RenderFlag flag) {
    return (flags & render_flag_bit(flag)) != 0;
}

// Appends `text` with every "|" written as "\|"; nothing else changes.
void escape_cell_pipes(std::string& out, std::string_view text);

// Appends the text of one pipe-table cell: "|" as "\|", and every line
// break (LF, CR or CR LF) as "<br>", so that a table row stays on one line.
void escape_table_cell(std::string& out, std::string_view text);

// "|", then " --- |" `columns` times, then a line feed.
void write_separator_row(std::string& out, std::size_t columns);

// One pipe-table row of exactly end - start cells: missing cells are empty,
// cells past `end` are left out.
void write_table_row(std::string& out, std::span<const std::string_view> row, std::size_t start,
                     std::size_t end);

// The comment that opens the Markdown and records how it was written, so
// that it can be read back; `kind` is "xlsx", "docx", "pptx" or "pdf".
void write_marker_comment(std::string& out, std::string_view kind, std::uint64_t flags);

// The properties block, or nothing when all three maps are empty. The pairs
// are sorted by key, then value, byte by byte, so map order never shows.
void write_properties_block(std::string& out, const DocumentProperties& properties, bool human);

// The formulas of one sheet (caller checks that there is at least one),
// numbered from 1, each shown with exactly one leading "=".
void write_formulas(std::string& out, const std::vector<FormulaCell>& formulas, bool human);

}  // namespace quorvane

#pragma once
// Pipe tables as every renderer writes them: the escaping of a cell's text,
// one row and the separator row. Everything appends to `out`.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "markdown/text_escape.hpp"

namespace quorvane {

// Appends `text` with every "|" written as "\|"; nothing else changes.
void escape_cell_pipes(std::string& out, std::string_view text);

// Appends a column name of a table's header row: "|" as "\|", and every
// line break (LF, CR or CR LF) as "<br>", so that the row stays on one line.
void escape_table_cell(std::string& out, std::string_view text);

// Appends `text` as (part of) the inside of one pipe-table cell: "|" as
// "\|", "*" as "\*" (a literal asterisk never reads as emphasis), every line
// break (LF, CR or CR LF) as "<br>", and what `escape` names escaped with a
// backslash. The one rule of cell text for every table written.
void append_cell_text(std::string& out, std::string_view text, TextEscape escape);

// Appends a whole cell of plain text by append_cell_text, in its least form
// while that reads back as the same text; text that would read back as a link,
// or lose a backslash, is written with its link syntax and backslashes
// escaped. A cell that would end in a backslash ends in a space instead, so
// the pipe that closes it is never read as escaped, whether or not the row
// puts a space before its pipes.
void write_plain_cell(std::string& out, std::string_view text);

// The number of bytes the least form of a plain cell takes for `text`.
std::uint64_t escaped_table_cell_size(std::string_view text);

// "|", then " --- |" `columns` times, then a line feed.
void write_separator_row(std::string& out, std::size_t columns);

// One pipe-table row of exactly end - start cells: missing cells are empty,
// cells past `end` are left out. Each cell is checked against the output
// budget before it is written: a cell that would take `out` past it is not
// written, and the size `out` would have reached is returned (the row is
// then unfinished, and the caller gives up).
std::optional<std::uint64_t> write_table_row(std::string& out, std::span<const std::string_view> row,
                                             std::size_t start, std::size_t end);

}  // namespace quorvane

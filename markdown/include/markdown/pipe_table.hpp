#pragma once
// Pipe tables as every renderer writes them: the escaping of a cell's text,
// one row and the separator row. Everything appends to `out`.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvane {

// Appends `text` with every "|" written as "\|"; nothing else changes.
void escape_cell_pipes(std::string& out, std::string_view text);

// Appends the text of one pipe-table cell: "|" as "\|", and every line
// break (LF, CR or CR LF) as "<br>", so that a table row stays on one line.
void escape_table_cell(std::string& out, std::string_view text);

// Appends a cell of plain text as escape_table_cell does; text that would read
// back as a link, or lose a backslash, is written escaped instead.
void write_plain_cell(std::string& out, std::string_view text);

// The number of bytes escape_table_cell writes for `text`.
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

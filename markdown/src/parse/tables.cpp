// Pipe tables: the table block, its rows, the separator row and its cells.
#include <algorithm>

#include "markdown/parse_pieces.hpp"
#include "parse/text_scan.hpp"

namespace quorvane {

using namespace markdown_parse;

namespace {

// The bar must be the very first character: an indented row is not a table line and ends the
// table.
bool is_table_line(std::string_view line) { return !line.empty() && line.front() == '|'; }

// A part needs at least one dash and may hold only dashes, colons and spaces: ":--:" passes, while
// ":" and an empty part fail.
bool is_separator_part(std::string_view part) {
    const std::string_view trimmed = trim(part);
    if (trimmed.empty()) return false;
    if (trimmed.find_first_not_of("-: ") != std::string_view::npos) return false;
    return trimmed.find('-') != std::string_view::npos;
}

std::vector<TableCell> row_cells(std::string_view line) {
    std::vector<TableCell> cells;
    for (const std::string& text : split_table_row(line)) cells.push_back(cell_text_from_markdown(text));
    return cells;
}

// The number of cells split_table_row gives for `line`, without building them.
std::uint64_t row_cell_count(std::string_view line) {
    std::string_view rest = trim(line);
    if (!rest.empty() && rest.front() == '|') rest.remove_prefix(1);
    if (!rest.empty() && rest.back() == '|') rest.remove_suffix(1);
    // Bars stand between cells, so the count starts at 1: "| a | b |" loses its outer bars, one
    // bar is left, and the result is 2. The outer bars and "\|" must be treated as in
    // split_table_row, or the two would disagree.
    std::uint64_t cells = 1;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == '|') ++i;
        else if (rest[i] == '|') ++cells;
    }
    return cells;
}

}  // namespace

// Adds up, table by table, the cells there would be if each row were filled to the width of the
// widest one. Rows of 2, 3 and 1 cells count as 3 * 3 = 9. The header row counts as a row, a
// separator row does not.
std::uint64_t padded_table_cells(std::string_view text) {
    std::uint64_t total = 0;
    std::uint64_t rows = 0;
    std::uint64_t widest = 0;
    // Closes the current run of table lines. With no rows gathered it adds 0, so it can be called
    // on each line outside a table.
    auto end_table = [&] {
        total += rows * widest;
        rows = widest = 0;
    };
    for (const LineSpan& span : line_spans(text)) {
        if (!is_table_line(span.line)) {
            end_table();
            continue;
        }
        if (is_separator_row(span.line)) continue;
        ++rows;
        widest = std::max(widest, row_cell_count(span.line));
    }
    // A table that runs to the end of the text has no following line to close it.
    end_table();
    return total;
}

// One bar at each end is dropped and the rest is cut at unescaped bars, so "| a \| b | c |" gives
// "a | b" and "c". An empty line still gives one empty cell.
std::vector<std::string> split_table_row(std::string_view line) {
    std::string_view rest = trim(line);
    if (!rest.empty() && rest.front() == '|') rest.remove_prefix(1);
    if (!rest.empty() && rest.back() == '|') rest.remove_suffix(1);
    std::vector<std::string> cells;
    std::string piece;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        // Only a backslash before a bar is consumed. Other backslashes stay in the cell for the
        // inline parser.
        if (c == '\\' && i + 1 < rest.size() && rest[i + 1] == '|') {
            piece += '|';
            ++i;
        } else if (c == '|') {
            cells.emplace_back(trim(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last cell has no bar after it, so the loop has not stored it yet.
    cells.emplace_back(trim(piece));
    return cells;
}

bool is_separator_row(std::string_view line) {
    std::string_view rest = trim(line);
    if (rest.empty() || rest.front() != '|' || rest.back() != '|') return false;
    const std::size_t first = rest.find_first_not_of('|');
    // A line made of bars alone has no dashes and is an ordinary row.
    if (first == std::string_view::npos) return false;
    // Whole runs of outer bars are stripped here, so "||---|---||" is still a separator. A doubled
    // bar in the middle leaves an empty part and fails.
    rest = rest.substr(first, rest.find_last_not_of('|') - first + 1);
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = rest.find('|', start);
        if (!is_separator_part(rest.substr(start, bar - start))) return false;
        if (bar == std::string_view::npos) return true;
        start = bar + 1;
    }
}

// The next "<br>" from `from` that no backslash escapes ("\\<br>" is text).
static std::size_t find_line_break(std::string_view cell, std::size_t from) {
    for (std::size_t br = cell.find("<br>", from); br != std::string_view::npos; br = cell.find("<br>", br + 1)) {
        std::size_t backslashes = 0;
        while (br - backslashes > from && cell[br - backslashes - 1] == '\\') ++backslashes;
        // An even run of backslashes, none included, escapes only itself and leaves the break in
        // force. An odd run has one left over that escapes the "<".
        if (backslashes % 2 == 0) return br;
    }
    return std::string_view::npos;
}

// Each unescaped "<br>" starts a new paragraph, so "a<br>b" gives two and an empty cell gives one.
TableCell cell_text_from_markdown(std::string_view cell) {
    TableCell result;
    std::size_t start = 0;
    while (true) {
        const std::size_t br = find_line_break(cell, start);
        result.content.push_back(Paragraph{parse_inlines(cell.substr(start, br - start))});
        if (br == std::string_view::npos) break;
        start = br + 4;
    }
    return result;
}

TableBlock parse_block_lines(const std::vector<std::string_view>& lines, std::size_t first,
                             bool first_row_as_header) {
    TableBlock block;
    std::size_t index = first;
    if (index < lines.size() && starts_with(lines[index], "### ")) {
        block.table.caption = std::string(lines[index].substr(4));
        ++index;
    }
    const std::size_t table_start = index;
    while (index < lines.size() && is_table_line(lines[index])) ++index;
    // Counts the caption line as well: a caption and 3 table lines give 4. The minimum of 1 keeps
    // a caller that adds this to its index from looping on the same line.
    block.lines_taken = std::max<std::size_t>(index - first, 1);

    std::vector<std::string> header_cells;
    if (table_start < index) header_cells = split_table_row(lines[table_start]);
    std::vector<TableRow> data_rows;
    bool separator_seen = false;
    for (std::size_t i = table_start + 1; i < index; ++i) {
        // Only the first separator row is dropped. A later row of dashes is kept as data.
        if (!separator_seen && is_separator_row(lines[i])) {
            separator_seen = true;
            continue;
        }
        data_rows.push_back(row_cells(lines[i]));
    }

    Table& table = block.table;
    // With the flag set, the first row goes back among the data rows and the headers become
    // generated names. synthetic_headers records this, and the PPTX writer leaves such headers
    // out.
    if (first_row_as_header) {
        // The minimum of 1 gives a table without any header cell one column name.
        table.headers = default_column_names(std::max<std::size_t>(header_cells.size(), 1));
        TableRow first_row;
        for (const std::string& text : header_cells) first_row.push_back(cell_text_from_markdown(text));
        table.rows.push_back(std::move(first_row));
        for (TableRow& row : data_rows) table.rows.push_back(std::move(row));
        table.synthetic_headers = true;
    } else {
        for (const std::string& text : header_cells) table.headers.push_back(unescape_pipes(text));
        table.rows = std::move(data_rows);
        table.synthetic_headers = false;
    }
    return block;
}

}  // namespace quorvane

#include "markdown/pipe_table.hpp"

namespace quorvane {

void escape_cell_pipes(std::string& out, std::string_view text) {
    for (std::size_t pipe = text.find('|'); pipe != std::string_view::npos; pipe = text.find('|')) {
        out.append(text.substr(0, pipe));
        out.append("\\|");
        text.remove_prefix(pipe + 1);
    }
    out.append(text);
}

void escape_table_cell(std::string& out, std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '|' && c != '\n' && c != '\r') continue;
        out.append(text.substr(start, i - start));
        if (c == '|') {
            out.append("\\|");
        } else {
            out.append("<br>");
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
        start = i + 1;
    }
    out.append(text.substr(start));
}

void write_separator_row(std::string& out, std::size_t columns) {
    out.push_back('|');
    for (std::size_t i = 0; i < columns; ++i) out.append(" --- |");
    out.push_back('\n');
}

void write_table_row(std::string& out, std::span<const std::string_view> row, std::size_t start,
                     std::size_t end) {
    out.push_back('|');
    for (std::size_t column = start; column < end; ++column) {
        out.push_back(' ');
        if (column < row.size()) escape_table_cell(out, row[column]);
        out.append(" |");
    }
    out.push_back('\n');
}

}  // namespace quorvane

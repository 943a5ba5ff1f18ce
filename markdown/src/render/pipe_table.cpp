#include "markdown/pipe_table.hpp"

#include "core/output_budget.hpp"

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

std::uint64_t escaped_table_cell_size(std::string_view text) {
    std::uint64_t size = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '|') {
            size += 1;
        } else if (c == '\n') {
            size += 3;
        } else if (c == '\r') {
            // CR LF is one "<br>" in place of two bytes.
            const bool pair = i + 1 < text.size() && text[i + 1] == '\n';
            size += pair ? 2 : 3;
            if (pair) ++i;
        }
    }
    return size;
}

std::optional<std::uint64_t> write_table_row(std::string& out, std::span<const std::string_view> row,
                                             std::size_t start, std::size_t end) {
    out.push_back('|');
    for (std::size_t column = start; column < end; ++column) {
        // Checked before the cell is written, so a long text repeated over
        // many cells never takes the output past the budget.
        const std::string_view text = column < row.size() ? row[column] : std::string_view{};
        const std::uint64_t reached = out.size() + escaped_table_cell_size(text) + 3;
        if (over_output_budget(reached)) return reached;
        out.push_back(' ');
        escape_table_cell(out, text);
        out.append(" |");
    }
    out.push_back('\n');
    return std::nullopt;
}

}  // namespace quorvane

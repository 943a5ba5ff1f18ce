#include "markdown/pipe_table.hpp"

#include "core/output_budget.hpp"
#include "markdown/parse_pieces.hpp"
#include "markdown/text_escape.hpp"

namespace quorvane {

void escape_cell_pipes(std::string& out, std::string_view text) {
    for (std::size_t pipe = text.find('|'); pipe != std::string_view::npos; pipe = text.find('|')) {
        out.append(text.substr(0, pipe));
        out.append("\\|");
        text.remove_prefix(pipe + 1);
    }
    out.append(text);
}

namespace {

// Appends `text` with "|" (and, with `asterisks`, "*") escaped by a
// backslash and every line break (LF, CR or CR LF) as "<br>".
void append_cell_marks(std::string& out, std::string_view text, bool asterisks) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool escaped = c == '|' || (asterisks && c == '*');
        if (!escaped && c != '\n' && c != '\r') continue;
        out.append(text.substr(start, i - start));
        if (escaped) {
            out.push_back('\\');
            out.push_back(c);
        } else {
            out.append("<br>");
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
        start = i + 1;
    }
    out.append(text.substr(start));
}

}  // namespace

void escape_table_cell(std::string& out, std::string_view text) { append_cell_marks(out, text, false); }

void append_cell_text(std::string& out, std::string_view text, TextEscape escape) {
    if (escape == TextEscape::LineBreaks) {
        append_cell_marks(out, text, true);
        return;
    }
    std::string escaped;
    append_escaped_text(escaped, text, escape);
    append_cell_marks(out, escaped, true);
}

// True when the least form of a plain cell text would not read back as the
// same one text: link syntax, an escape or a literal "<br>" in it.
static bool cell_needs_escape(std::string_view text) {
    if (text.find_first_of("[<\\") == std::string_view::npos) return false;
    std::string least;
    append_cell_text(least, text, TextEscape::LineBreaks);
    std::string read_back;
    for (const Paragraph& paragraph : cell_text_from_markdown(unescape_pipes(least)).content) {
        for (const Inline& item : paragraph.inlines) {
            const auto* piece = std::get_if<std::string>(&item);
            if (piece == nullptr) return true;
            read_back += *piece;
        }
        read_back.push_back('\n');
    }
    if (!read_back.empty()) read_back.pop_back();
    std::string expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') expected.push_back(text[i]);
        else if (i + 1 >= text.size() || text[i + 1] != '\n') expected.push_back('\n');
    }
    return read_back != expected;
}

void write_plain_cell(std::string& out, std::string_view text) {
    if (text.empty()) return;
    append_cell_text(out, text, cell_needs_escape(text) ? TextEscape::Links : TextEscape::LineBreaks);
    if (out.back() == '\\') out.push_back(' ');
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
        if (c == '|' || c == '*') {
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
        write_plain_cell(out, text);
        out.append(" |");
    }
    out.push_back('\n');
    return std::nullopt;
}

}  // namespace quorvane

/*
 * Appends the building blocks of a Markdown rendering to a string the caller owns: table rows and
 * their separator, a settings comment, document properties and formulas. The writers only append
 * and keep no state between calls, so the order of the blocks is the caller's choice. Table cells
 * and property values pass through different escapers: cells lose their line breaks as well as
 * their bare pipes, property values only the pipes. Properties and formulas each have a human
 * layout and a terser one.
 */
#include "xlsx/markdown_pieces.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace quorvane {

namespace {

void append_number(std::string& out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion always fits and its error code
    // needs no check.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

std::string_view switch_text(std::uint64_t flags, RenderFlag flag) {
    return render_flag_set(flags, flag) ? "true" : "false";
}

using PropertyPair = std::pair<std::string_view, std::string_view>;

template <class Map>
void gather_pairs(std::vector<PropertyPair>& pairs, const Map& map) {
    for (const auto& [key, value] : map) pairs.emplace_back(key, value);
}

}  // namespace

void escape_cell_pipes(std::string& out, std::string_view text) {
    for (std::size_t pipe = text.find('|'); pipe != std::string_view::npos; pipe = text.find('|')) {
        out.append(text.substr(0, pipe));
        out.append("\\|");
        text.remove_prefix(pipe + 1);
    }
    out.append(text);
}

// A table row must stay on one line, so line breaks become <br> and pipes get a backslash:
// "a\r\nb|c" turns into a<br>b\|c. Runs without special bytes are copied whole, with start marking
// the first byte not yet copied.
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
            // Skips the "\n" of a CRLF pair, which would otherwise add a second break.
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

// Writes columns start up to but not including end. Columns past the row's end become blank cells,
// so every row of a slice has end - start cells: a row holding just "a" with 0 and 3 gives one
// filled and two blank cells.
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

void write_marker_comment(std::string& out, std::string_view kind, std::uint64_t flags) {
    out.append("<!-- quorvane: kind=");
    out.append(kind);
    out.append(" profile=");
    out.append(render_flag_set(flags, RenderFlag::HumanStyle) ? "human" : "compact");
    out.append(" first_row_as_header=");
    out.append(switch_text(flags, RenderFlag::FirstRowAsHeader));
    out.append(" formulas=");
    out.append(switch_text(flags, RenderFlag::Formulas));
    out.append(" headers_footers=");
    out.append(switch_text(flags, RenderFlag::HeadersFooters));
    out.append(" properties=");
    out.append(switch_text(flags, RenderFlag::DocumentProperties));
    out.append(" -->\n\n");
}

// Merges the three groups into one list sorted by key, then value. A key present in two groups is
// printed twice. With no properties nothing is written, not even the heading.
void write_properties_block(std::string& out, const DocumentProperties& properties, bool human) {
    std::vector<PropertyPair> pairs;
    pairs.reserve(properties.core.size() + properties.app.size() + properties.custom.size());
    gather_pairs(pairs, properties.core);
    gather_pairs(pairs, properties.app);
    gather_pairs(pairs, properties.custom);
    if (pairs.empty()) return;
    // string_view compares through char_traits<char>, i.e. as unsigned bytes.
    std::stable_sort(pairs.begin(), pairs.end());

    if (human) {
        out.append("### Document Properties\n");
        for (const auto& [key, value] : pairs) {
            out.append("- ");
            out.append(key);
            out.append(": ");
            escape_cell_pipes(out, value);
            out.push_back('\n');
        }
        out.append("\n---\n\n");
        return;
    }
    out.append("properties: ");
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) out.append("; ");
        out.append(pairs[i].first);
        out.push_back('=');
        escape_cell_pipes(out, pairs[i].second);
    }
    out.append("\n\n");
}

void write_formulas(std::string& out, const std::vector<FormulaCell>& formulas, bool human) {
    if (human) out.append("### Formulas\n");
    std::uint64_t number = 0;
    for (const FormulaCell& cell : formulas) {
        std::string_view formula = cell.formula;
        // Both layouts write their own "=", so one already stored is removed first; "=A1+B1" and
        // "A1+B1" print alike.
        if (formula.starts_with('=')) formula.remove_prefix(1);
        if (human) {
            out.append("[^f");
            // Footnote numbers start at 1 on each call.
            append_number(out, ++number);
            out.append("]: ");
            out.append(cell.cell_ref);
            out.append(" = `=");
        } else {
            out.append(cell.cell_ref);
            out.append("=`=");
        }
        out.append(formula);
        out.append("`\n");
    }
    out.push_back('\n');
}

}  // namespace quorvane

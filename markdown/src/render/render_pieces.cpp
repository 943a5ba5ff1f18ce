/*
 * Writes the parts of a rendering that stand outside the tables: the marker comment, the block of
 * document properties and the list of formulas. Each writer appends to the caller's string and
 * ends with a blank line, so that the next part starts as a block of its own. The human style
 * gives headings and one entry per line, the other style a shorter form.
 */
#include "markdown/render_pieces.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "markdown/pipe_table.hpp"

namespace quorvane {

namespace {

void append_number(std::string& out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room; it writes
    // no terminator, hence the end pointer.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

std::string_view switch_text(bool on) { return on ? "true" : "false"; }

using PropertyPair = std::pair<std::string_view, std::string_view>;

// The pairs are views into the map's strings, so the map must stay alive and unchanged until they
// are written.
template <class Map>
void gather_pairs(std::vector<PropertyPair>& pairs, const Map& map) {
    for (const auto& [key, value] : map) pairs.emplace_back(key, value);
}

}  // namespace

void write_marker_comment(std::string& out, std::string_view kind, const RenderOptions& options) {
    out.append("<!-- quorvane: kind=");
    out.append(kind);
    out.append(" profile=");
    out.append(options.style == MarkdownStyle::Human ? "human" : "compact");
    out.append(" first_row_as_header=");
    out.append(switch_text(options.use_first_row_as_header));
    out.append(" formulas=");
    out.append(switch_text(options.include_formulas));
    out.append(" headers_footers=");
    out.append(switch_text(options.include_headers_footers));
    out.append(" properties=");
    out.append(switch_text(options.include_document_properties));
    out.append(" -->\n\n");
}

// Merges the three maps into one list sorted by key, then by value. A key found in several maps is
// kept once for each. Without any pairs nothing is written, not even the heading.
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
    // The short form is one line: a=1 and b=2 give "properties: a=1; b=2".
    out.append("properties: ");
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) out.append("; ");
        out.append(pairs[i].first);
        out.push_back('=');
        escape_cell_pipes(out, pairs[i].second);
    }
    out.append("\n\n");
}

// A cell B2 holding "=A1+1" becomes "[^f1]: B2 = `=A1+1`" in the human style and "B2=`=A1+1`"
// otherwise. Numbering restarts at 1 with each call. An empty list would still give the blank
// line, and the heading in the human style, so callers test for that first.
void write_formulas(std::string& out, const std::vector<FormulaCell>& formulas, bool human) {
    if (human) out.append("### Formulas\n");
    std::uint64_t number = 0;
    for (const FormulaCell& cell : formulas) {
        std::string_view formula = cell.formula;
        // Both forms write their own equals sign, so one leading sign is dropped to avoid doubling
        // it.
        if (formula.starts_with('=')) formula.remove_prefix(1);
        if (human) {
            out.append("[^f");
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

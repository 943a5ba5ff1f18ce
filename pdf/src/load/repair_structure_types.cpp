// Some producers write a structure element's type without its slash ("/S P"
// instead of "/S /P"), which the reader cannot parse. The repair inserts the
// slash before bare standard structure-type names.
#include <array>

#include "load/load_document.hpp"

namespace folioscope {
namespace {

// The standard structure types, in the standard's order.
constexpr std::array<std::string_view, 49> standard_structure_types{
    "Document", "Part",   "Art",   "Sect",   "Div",      "BlockQuote", "Caption", "TOC",   "TOCI",      "Index",
    "NonStruct", "Private", "H",   "H1",     "H2",       "H3",         "H4",      "H5",    "H6",        "P",
    "L",        "LI",     "Lbl",   "LBody",  "Table",    "TR",         "TH",      "TD",    "THead",     "TBody",
    "TFoot",    "Span",   "Quote", "Note",   "Reference", "BibEntry",  "Code",    "Link",  "Annot",     "Figure",
    "Formula",  "Form",   "Ruby",  "RB",     "RT",       "RP",         "Warichu", "WT",    "WP"};

// The byte after a name must be the end of the input or one of these delimiters, so "Part" is not
// taken from "Partial". `position` may equal the size but not exceed it.
bool ends_name(std::string_view bytes, std::size_t position) {
    if (position == bytes.size()) return true;
    const char c = bytes[position];
    return c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>';
}

// Table order does not matter although some names begin others: for "H1 ", "H" matches first but
// fails on the following "1", and the loop goes on to "H1".
std::optional<std::string_view> bare_type_at(std::string_view bytes, std::size_t position) {
    for (std::string_view name : standard_structure_types) {
        if (bytes.substr(position).starts_with(name) && ends_name(bytes, position + name.size())) return name;
    }
    return std::nullopt;
}

}  // namespace

// Returns nullopt when nothing was changed. Each repair adds one byte, so everything behind it
// shifts.
std::optional<std::string> repair_structure_type_names(std::string_view bytes) {
    if (bytes.size() < 15 || bytes.find("/StructTreeRoot") == std::string_view::npos) return std::nullopt;
    std::string out;
    std::size_t copied = 0;
    std::size_t position = 0;
    // `position` never passes the end, so the subtraction cannot wrap; a match needs "/S " and at
    // least one name byte.
    while (bytes.size() - position > 3) {
        const std::size_t found = bytes.find("/S ", position);
        if (found == std::string_view::npos) break;
        const std::size_t name_start = found + 3;
        position = name_start;
        if (name_start < bytes.size() && bytes[name_start] == '/') continue;
        const auto name = bare_type_at(bytes, name_start);
        if (!name) continue;
        if (out.empty()) out.reserve(bytes.size() + 64);
        // Copies the untouched bytes since the last repair. For "/S P/K", `name_start` is 3: "/S
        // ", "/" and "P" are appended, `copied` becomes 4, and "/K" follows after the loop.
        out.append(bytes.substr(copied, name_start - copied));
        out += '/';
        out.append(*name);
        copied = name_start + name->size();
        position = copied;
    }
    // A repair leaves `copied` at 4 or more, so zero means none was made.
    if (copied == 0) return std::nullopt;
    out.append(bytes.substr(copied));
    return out;
}

}  // namespace folioscope

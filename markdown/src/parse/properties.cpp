// The document properties block, in the form of the profile.
#include "parse/readers.hpp"
#include "parse/text_scan.hpp"

namespace quorvane::markdown_parse {

namespace {

// A pair is "- key: value", cut at the first ": ", so "- Title: A: B" gives the key "Title" and
// the value "A: B". Lines of another form are passed over, and a repeated key keeps its last
// value.
void read_human_pair(std::string_view line, PropertyMap& pairs) {
    if (line.size() < 2 || !starts_with(line, "- ")) return;
    const std::string_view rest = line.substr(2);
    const std::size_t colon = rest.find(": ");
    if (colon == std::string_view::npos) return;
    pairs.insert_or_assign(std::string(rest.substr(0, colon)), unescape_pipes(rest.substr(colon + 2)));
}

PropertyMap read_human(const std::vector<std::string_view>& lines) {
    PropertyMap pairs;
    std::size_t index = 0;
    while (index < lines.size() && lines[index] != "### Document Properties") ++index;
    // Steps past the heading. When no line matched it, index is already lines.size(), so this loop
    // does not run and the map stays empty.
    for (++index; index < lines.size(); ++index) {
        const std::string_view line = lines[index];
        // A "### " heading does not end the block, because its third character is not a space.
        if (starts_with(line, "## ") || line == "---") break;
        read_human_pair(line, pairs);
    }
    return pairs;
}

// Pieces cut at "; "; each piece with "=" gives one pair.
std::size_t read_compact_line(std::string_view rest, PropertyMap& pairs) {
    std::size_t found = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t cut = rest.find("; ", start);
        // At the last piece cut is npos, and the oversized count makes substr take all that is
        // left.
        const std::string_view piece = rest.substr(start, cut - start);
        if (const std::size_t equals = piece.find('='); equals != std::string_view::npos) {
            pairs.insert_or_assign(std::string(piece.substr(0, equals)), unescape_pipes(piece.substr(equals + 1)));
            ++found;
        }
        if (cut == std::string_view::npos) return found;
        start = cut + 2;
    }
}

PropertyMap read_compact(const std::vector<std::string_view>& lines) {
    PropertyMap pairs;
    for (const std::string_view line : lines) {
        if (starts_with(line, "## ")) break;
        // A "properties: " line that holds no "=" gives 0, and the search goes on with the lines
        // after it. The 12 is the length of that prefix.
        if (starts_with(line, "properties: ") && read_compact_line(line.substr(12), pairs) > 0) break;
    }
    return pairs;
}

}  // namespace

std::optional<DocumentProperties> read_properties(std::string_view body, MarkdownStyle profile) {
    const std::vector<std::string_view> lines = split_lines(body);
    PropertyMap pairs = profile == MarkdownStyle::Human ? read_human(lines) : read_compact(lines);
    // A block that is present but has no readable pair is reported the same way as no block.
    if (pairs.empty()) return std::nullopt;
    DocumentProperties properties;
    properties.core = std::move(pairs);
    return properties;
}

}  // namespace quorvane::markdown_parse

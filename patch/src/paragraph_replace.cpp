#include "patch/paragraph_replace.hpp"

#include "patch/xml_text.hpp"

namespace quorvane::patch {

namespace {

struct TextNode {
    std::string original;  // the decoded content
    std::string text;      // after the replacements
    std::size_t inner_start;
    std::size_t inner_end;
    std::size_t joined_start;  // span in the joined text of the block
    std::size_t joined_end;
};

// The text elements of a block, decoded. Elements whose content holds markup
// are no text nodes.
std::vector<TextNode> collect_text_nodes(std::string_view block, const ElementPattern& pattern) {
    std::vector<TextNode> nodes;
    std::size_t pos = 0;
    std::size_t joined = 0;
    while (auto element = find_element(block, pos, pattern)) {
        pos = element->end;
        auto decoded =
            decode_element_text(block.substr(element->inner_start, element->inner_end - element->inner_start));
        if (!decoded) continue;
        std::size_t length = decoded->size();
        nodes.push_back({*decoded, std::move(*decoded), element->inner_start, element->inner_end, joined,
                         joined + length});
        joined += length;
    }
    return nodes;
}

std::string joined_text(const std::vector<TextNode>& nodes) {
    std::string joined;
    for (const TextNode& node : nodes) joined += node.original;
    return joined;
}

// Applies one match to the node texts; nodes after the match may already
// carry later replacements, which leave the positions used here intact.
void apply_match(std::vector<TextNode>& nodes, const MatchSpan& match, const std::string& to) {
    std::size_t first = 0;
    while (nodes[first].joined_end <= match.start) ++first;
    std::size_t last = nodes.size() - 1;
    while (nodes[last].joined_start >= match.end) --last;
    std::size_t local_start = match.start - nodes[first].joined_start;
    std::size_t local_end = match.end - nodes[last].joined_start;
    if (first == last) {
        std::string& text = nodes[first].text;
        text = text.substr(0, local_start) + to + text.substr(local_end);
        return;
    }
    nodes[first].text = nodes[first].text.substr(0, local_start) + to;
    nodes[last].text = nodes[last].text.substr(local_end);
    for (std::size_t i = first + 1; i < last; ++i) nodes[i].text.clear();
}

// The block with every changed node's content written anew; untouched nodes
// keep their bytes (entities, character references and CDATA as they were).
std::string rebuild_block(std::string_view block, const std::vector<TextNode>& nodes) {
    std::string out;
    out.reserve(block.size() + 16);
    std::size_t copied = 0;
    for (const TextNode& node : nodes) {
        if (node.text == node.original) continue;
        out.append(block.substr(copied, node.inner_start - copied));
        out += escape_xml(node.text);
        copied = node.inner_end;
    }
    out.append(block.substr(copied));
    return out;
}

// Rewrites one block; the number of matches applied (0: block unchanged).
std::size_t replace_in_block(std::string_view block, const ElementPattern& text_node, const TextSearch& search,
                             std::string& rebuilt) {
    std::vector<TextNode> nodes = collect_text_nodes(block, text_node);
    if (nodes.empty()) return 0;
    auto matches = search.find(joined_text(nodes));
    if (!matches || matches->empty()) return 0;
    for (auto match = matches->rbegin(); match != matches->rend(); ++match) {
        apply_match(nodes, *match, search.replace().to);
    }
    rebuilt = rebuild_block(block, nodes);
    return matches->size();
}

// Rewrites the blocks of one part's text; the number of matches applied.
std::size_t replace_in_part_text(const std::string& text, const ElementPattern& block,
                                 const ElementPattern& text_node, const TextSearch& search, std::string& out) {
    std::size_t count = 0;
    std::size_t copied = 0;
    std::size_t pos = 0;
    std::string rebuilt;
    while (auto found = find_element(text, pos, block)) {
        pos = found->end;
        if (search.replace().mode == ReplaceMode::First && count > 0) break;
        std::string_view block_text = std::string_view(text).substr(found->start, found->end - found->start);
        std::size_t applied = replace_in_block(block_text, text_node, search, rebuilt);
        if (applied == 0) continue;
        out.append(text, copied, found->start - copied);
        out += rebuilt;
        copied = found->end;
        count += applied;
    }
    if (count > 0) out.append(text, copied);
    return count;
}

}  // namespace

bool replace_in_paragraphs(PartMap& parts, const std::vector<std::string>& names, const ElementPattern& block,
                           const ElementPattern& text_node, const TextSearch& search, PatchReport& report) {
    bool changed = false;
    for (const std::string& name : names) {
        report.parts_scanned += 1;
        auto found = parts.find(name);
        if (found == parts.end()) continue;
        std::string text = utf8_lossy(as_text(found->second));
        std::string out;
        std::size_t count = replace_in_part_text(text, block, text_node, search, out);
        if (count == 0) continue;
        store_text(found->second, out);
        report.parts_modified += 1;
        report.replacements_applied += count;
        changed = true;
    }
    return changed;
}

}  // namespace quorvane::patch

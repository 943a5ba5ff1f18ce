#include "patch/paragraph_replace.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "patch/write_limits.hpp"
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

// Writes the node texts anew in one pass over the joined text: the text
// between matches goes back into the nodes it came from, each match's
// replacement goes into the node where the match starts, and a node a match
// covers entirely ends up empty. Matches are left to right and non-empty;
// both walks only move forward, so the cost is the block's size plus the
// text written.
class NodeRewriter {
public:
    explicit NodeRewriter(std::vector<TextNode>& nodes) : nodes_(nodes) {
        for (TextNode& node : nodes_) node.text.clear();
    }

    // Copies joined text [from, to) back into its nodes.
    void keep(std::size_t from, std::size_t to) {
        while (from < to) {
            TextNode& node = node_holding(from);
            const std::size_t stop = std::min(to, node.joined_end);
            node.text.append(node.original, from - node.joined_start, stop - from);
            from = stop;
        }
    }

    void insert_at(std::size_t position, std::string_view replacement) { node_holding(position).text += replacement; }

private:
    TextNode& node_holding(std::size_t position) {
        while (nodes_[current_].joined_end <= position) ++current_;
        return nodes_[current_];
    }

    std::vector<TextNode>& nodes_;
    std::size_t current_ = 0;
};

void apply_matches(std::vector<TextNode>& nodes, std::string_view joined, const TextSearch& search) {
    NodeRewriter rewriter(nodes);
    const std::string_view to = search.replace().to;
    std::size_t copied = 0;
    // The search already succeeded once over the same text.
    (void)search.for_each_match(joined, [&](MatchSpan match) {
        rewriter.keep(copied, match.start);
        rewriter.insert_at(match.start, to);
        copied = match.end;
    });
    rewriter.keep(copied, nodes.back().joined_end);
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
// `made_before` replacements of the patch came before this block.
std::size_t replace_in_block(std::string_view block, const ElementPattern& text_node, const TextSearch& search,
                             std::uint64_t made_before, std::string& rebuilt) {
    std::vector<TextNode> nodes = collect_text_nodes(block, text_node);
    if (nodes.empty()) return 0;
    const std::string joined = joined_text(nodes);
    std::size_t count = 0;
    auto counted = search.for_each_match(joined, [&](MatchSpan) { ++count; });
    if (!counted || count == 0) return 0;
    check_replacement_count(made_before, count);
    // Every match writes `to` escaped into the block: refuse before building
    // a block that could not be stored.
    check_part_growth(block.size() + static_cast<std::uint64_t>(count) * escape_xml(search.replace().to).size());
    apply_matches(nodes, joined, search);
    rebuilt = rebuild_block(block, nodes);
    return count;
}

// Rewrites the blocks of one part's text; the number of matches applied.
std::size_t replace_in_part_text(const std::string& text, const ElementPattern& block,
                                 const ElementPattern& text_node, const TextSearch& search,
                                 std::uint64_t made_before, std::string& out) {
    std::size_t count = 0;
    std::size_t copied = 0;
    std::size_t pos = 0;
    std::string rebuilt;
    while (auto found = find_element(text, pos, block)) {
        pos = found->end;
        if (search.replace().mode == ReplaceMode::First && count > 0) break;
        std::string_view block_text = std::string_view(text).substr(found->start, found->end - found->start);
        std::size_t applied = replace_in_block(block_text, text_node, search, made_before + count, rebuilt);
        if (applied == 0) continue;
        out.append(text, copied, found->start - copied);
        out += rebuilt;
        check_part_growth(out.size());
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
        std::size_t count = replace_in_part_text(text, block, text_node, search, report.replacements_applied, out);
        if (count == 0) continue;
        store_text(parts, found->second, out);
        report.parts_modified += 1;
        report.replacements_applied += count;
        changed = true;
    }
    return changed;
}

}  // namespace quorvane::patch

// Compiled as C++17 (see reader_library.hpp).
#include "page_tree_rereading.hpp"

#include <qpdf/QPDF.hh>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/limits.hpp"
#include "lone_stream_members.hpp"
#include "out_of_range_integers.hpp"
#include "unreadable_object_streams.hpp"

namespace folioscope::detail {

namespace {

// Gives the library a node again when it read the node as null although the
// cross-reference table places it in the file.
class NodeRereader {
public:
    NodeRereader(QPDF& qpdf, std::string_view file) : qpdf_(qpdf), file_(file) {}

    // Whether a node was given again.
    bool replaced() const { return replaced_; }

    void reread(QPDFObjectHandle& node) {
        if (!node.isIndirect() || !node.isNull()) return;
        const QPDFObjGen id = node.getObjGen();
        const std::optional<std::size_t> offset = offset_of(id);
        if (!offset) return;
        const std::optional<std::string> value = value_without_out_of_range_integers(file_, *offset);
        if (!value) return;
        qpdf_.replaceObject(id, QPDFObjectHandle::parse(&qpdf_, *value, "page tree node"));
        replaced_ = true;
        node = qpdf_.getObject(id);
    }

private:
    std::optional<std::size_t> offset_of(const QPDFObjGen& id) {
        if (!xref_) xref_ = qpdf_.getXRefTable();
        const auto entry = xref_->find(id);
        if (entry == xref_->end() || entry->second.getType() != 1 || entry->second.getOffset() < 0) return std::nullopt;
        return static_cast<std::size_t>(entry->second.getOffset());
    }

    QPDF& qpdf_;
    std::string_view file_;
    std::optional<std::map<QPDFObjGen, QPDFXRefEntry>> xref_;  // read on the first node to reread
    bool replaced_ = false;
};

struct PendingNode {
    QPDFObjectHandle node;
    std::size_t depth = 0;
    bool may_have_kids = true;  // false when its parent counts only pages below it
};

// Whether every kid of a node is a page: its direct /Count equals the number
// of its kids. Only decides whether a kid is worth giving alone, so an odd
// tree merely goes without that.
bool kids_are_pages(QPDFObjectHandle& node, QPDFObjectHandle& kids) {
    QPDFObjectHandle count = node.getKey("/Count");
    return !count.isIndirect() && count.isInteger() && count.getIntValue() == kids.getArrayNItems();
}

// Reads a value the library read as null from its object stream again;
// true when it was.
bool recover_if_null(QPDF& qpdf, QPDFObjectHandle& value, UnreadableObjectStreams* unreadable) {
    if (unreadable == nullptr || !value.isIndirect() || !value.isNull()) return false;
    const QPDFObjGen id = value.getObjGen();
    if (!unreadable->recover(id)) return false;
    value = qpdf.getObject(id);
    return true;
}

}  // namespace

bool reread_page_tree_nodes(QPDF& qpdf, std::string_view file, LoneStreamMembers* members,
                            UnreadableObjectStreams* unreadable) {
    bool recovered = false;
    std::optional<NodeRereader> rereader;
    try {
        if (qpdf.isEncrypted()) return false;
        QPDFObjectHandle root = qpdf.getRoot();
        // Not hasKey: the library holds a key whose value it read as null
        // for absent.
        if (!root.isDictionary()) return false;
        rereader.emplace(qpdf, file);
        std::vector<PendingNode> pending{{root.getKey("/Pages"), 0}};
        std::set<QPDFObjGen> seen;
        while (!pending.empty()) {
            PendingNode next = std::move(pending.back());
            pending.pop_back();
            QPDFObjectHandle& node = next.node;
            if (!node.isIndirect() || !seen.insert(node.getObjGen()).second) continue;
            const bool given = members != nullptr && next.may_have_kids && members->give(node.getObjGen(), "Kids");
            rereader->reread(node);
            recovered = recover_if_null(qpdf, node, unreadable) || recovered;
            // A node not given alone made the library parse its stream.
            if (members != nullptr && !given) members->parsed_by_library(node.getObjGen());
            if (next.depth >= quorvane::limits::pdf_page_tree_depth || !node.isDictionary()) continue;
            QPDFObjectHandle kids = node.getKey("/Kids");
            recovered = recover_if_null(qpdf, kids, unreadable) || recovered;
            if (!kids.isArray()) continue;
            const bool may_have_kids = !kids_are_pages(node, kids);
            for (int i = kids.getArrayNItems(); i-- > 0;) {
                pending.push_back({kids.getArrayItem(i), next.depth + 1, may_have_kids});
            }
        }
    } catch (...) {
        // A tree the walk cannot follow is left to the library's own listing.
    }
    return recovered || (rereader && rereader->replaced());
}

}  // namespace folioscope::detail

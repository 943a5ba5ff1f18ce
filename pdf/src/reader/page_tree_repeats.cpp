// Compiled as C++17 (see reader_library.hpp).
#include "page_tree_repeats.hpp"

#include <qpdf/QPDF.hh>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/limits.hpp"

namespace folioscope::detail {

namespace {

// A Pages node, as the library tells them from pages: a dictionary with /Kids.
bool is_pages_node(QPDFObjectHandle& node) { return node.isDictionary() && node.hasKey("/Kids"); }

QPDFObjectHandle kids_of(QPDFObjectHandle& node) {
    QPDFObjectHandle kids = node.getKey("/Kids");
    return kids.isArray() ? kids : QPDFObjectHandle::newArray();
}

// One node on the walk's chain and the next of its kids to look at.
struct Level {
    QPDFObjectHandle node;
    QPDFObjectHandle kids;
    int next = 0;
    bool holds_pages = false;
};

// Whether each Pages node held by reference lists a page below it, loops
// passed over. Measured once per node, without recursion.
class PageHolding {
public:
    explicit PageHolding(QPDFObjectHandle root) { measure(root); }

    bool holds_pages(QPDFObjectHandle& node) const {
        const auto found = measured_.find(node.getObjGen());
        return found == measured_.end() || found->second;
    }

private:
    void measure(QPDFObjectHandle root) {
        std::vector<Level> chain;
        std::set<QPDFObjGen> on_chain;
        auto enter = [&](QPDFObjectHandle node) {
            if (node.isIndirect()) on_chain.insert(node.getObjGen());
            chain.push_back(Level{node, kids_of(node)});
        };
        enter(root);
        while (!chain.empty()) {
            Level& level = chain.back();
            if (level.next >= level.kids.getArrayNItems()) {
                const Level done = chain.back();
                chain.pop_back();
                if (done.node.isIndirect()) {
                    measured_[done.node.getObjGen()] = done.holds_pages;
                    on_chain.erase(done.node.getObjGen());
                }
                if (!chain.empty()) chain.back().holds_pages = chain.back().holds_pages || done.holds_pages;
                continue;
            }
            QPDFObjectHandle kid = level.kids.getArrayItem(level.next++);
            if (!kid.isDictionary()) continue;
            if (!is_pages_node(kid)) {
                level.holds_pages = true;
                continue;
            }
            if (kid.isIndirect()) {
                const QPDFObjGen id = kid.getObjGen();
                if (on_chain.count(id) > 0) continue;
                if (const auto known = measured_.find(id); known != measured_.end()) {
                    level.holds_pages = level.holds_pages || known->second;
                    continue;
                }
            }
            if (chain.size() < quorvane::limits::pdf_page_tree_depth) enter(kid);
        }
    }

    std::map<QPDFObjGen, bool> measured_;
};

// The node's /Kids array as one the node alone holds, for editing.
QPDFObjectHandle own_kids(QPDFObjectHandle& node, QPDFObjectHandle& kids) {
    if (!kids.isIndirect()) return kids;
    QPDFObjectHandle copy = kids.shallowCopy();
    node.replaceKey("/Kids", copy);
    return copy;
}

// A Pages node listed again, as a node of its own with its own /Kids array
// holding the same kids.
QPDFObjectHandle copy_of_node(QPDF& qpdf, QPDFObjectHandle& node) {
    QPDFObjectHandle copy = node.shallowCopy();
    copy.replaceKey("/Kids", kids_of(node).shallowCopy());
    return qpdf.makeIndirectObject(copy);
}

}  // namespace

bool untangle_page_tree(QPDF& qpdf) {
    bool rewritten = false;
    std::size_t copied = 0;
    try {
        QPDFObjectHandle catalog = qpdf.getRoot();
        if (!catalog.isDictionary()) return false;
        QPDFObjectHandle root = catalog.getKey("/Pages");
        if (!is_pages_node(root)) return false;
        // Measured on the first node met again: most trees meet none.
        std::optional<PageHolding> holding;
        std::vector<Level> chain;
        std::set<QPDFObjGen> on_chain;
        std::set<QPDFObjGen> listed;
        auto enter = [&](QPDFObjectHandle node) {
            if (node.isIndirect()) {
                on_chain.insert(node.getObjGen());
                listed.insert(node.getObjGen());
            }
            chain.push_back(Level{node, kids_of(node)});
        };
        enter(root);
        while (!chain.empty()) {
            Level& level = chain.back();
            if (level.next >= level.kids.getArrayNItems()) {
                if (level.node.isIndirect()) on_chain.erase(level.node.getObjGen());
                chain.pop_back();
                continue;
            }
            const int at = level.next;
            QPDFObjectHandle kid = level.kids.getArrayItem(at);
            if (!is_pages_node(kid) || !kid.isIndirect()) {
                ++level.next;
                if (is_pages_node(kid) && chain.size() < quorvane::limits::pdf_page_tree_depth) enter(kid);
                continue;
            }
            const QPDFObjGen id = kid.getObjGen();
            const bool loop = on_chain.count(id) > 0;
            if (!loop && listed.count(id) == 0) {
                ++level.next;
                if (chain.size() < quorvane::limits::pdf_page_tree_depth) enter(kid);
                continue;
            }
            level.kids = own_kids(level.node, level.kids);
            rewritten = true;
            if (!loop && !holding) holding.emplace(root);
            if (loop || !holding->holds_pages(kid)) {
                // Left out where the loop closes; an empty node listed again adds nothing.
                level.kids.eraseItem(at);
                continue;
            }
            copied += 1 + static_cast<std::size_t>(kids_of(kid).getArrayNItems());
            if (copied > page_tree_copied_entries) return rewritten;
            QPDFObjectHandle copy = copy_of_node(qpdf, kid);
            level.kids.setArrayItem(at, copy);
            ++level.next;
            if (chain.size() < quorvane::limits::pdf_page_tree_depth) enter(copy);
        }
    } catch (...) {
        // A tree the walk cannot follow is left to the library's own listing.
    }
    return rewritten;
}

}  // namespace folioscope::detail

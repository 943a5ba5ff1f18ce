// Reading the structure tree. The walk recurses at most 64 levels deep (the
// depth is counted, so reference cycles end there too). Every indirect
// element is read once, at its first place, and the walk gathers at most a
// fixed number of elements and references, so a tree that lists the same
// child many times at every level stays linear in the file's size.
#include "pdf/structure/struct_tree.hpp"

#include <array>
#include <unordered_set>
#include <utility>

#include "core/limits.hpp"
#include "core/utf8.hpp"
#include "pdf/load/text_strings.hpp"
#include "pdf/tables/struct_tables.hpp"

namespace folioscope {

namespace {

constexpr int kMaxDepth = 63;  // top-level elements are at depth 0
constexpr int kMaxRoleLookups = 8;

struct NamedRole {
    std::string_view name;
    StructRole role;
};

constexpr std::array<NamedRole, 49> kStandardRoles{{
    {"Document", StructRole::Document}, {"Part", StructRole::Part}, {"Art", StructRole::Art},
    {"Sect", StructRole::Sect}, {"Div", StructRole::Div}, {"BlockQuote", StructRole::BlockQuote},
    {"Caption", StructRole::Caption}, {"TOC", StructRole::TOC}, {"TOCI", StructRole::TOCI},
    {"Index", StructRole::Index}, {"NonStruct", StructRole::NonStruct}, {"Private", StructRole::Private},
    {"H", StructRole::H}, {"H1", StructRole::H1}, {"H2", StructRole::H2}, {"H3", StructRole::H3},
    {"H4", StructRole::H4}, {"H5", StructRole::H5}, {"H6", StructRole::H6}, {"P", StructRole::P},
    {"L", StructRole::L}, {"LI", StructRole::LI}, {"Lbl", StructRole::Lbl}, {"LBody", StructRole::LBody},
    {"Table", StructRole::Table}, {"TR", StructRole::TR}, {"TH", StructRole::TH}, {"TD", StructRole::TD},
    {"THead", StructRole::THead}, {"TBody", StructRole::TBody}, {"TFoot", StructRole::TFoot},
    {"Span", StructRole::Span}, {"Quote", StructRole::Quote}, {"Note", StructRole::Note},
    {"Reference", StructRole::Reference}, {"BibEntry", StructRole::BibEntry}, {"Code", StructRole::Code},
    {"Link", StructRole::Link}, {"Annot", StructRole::Annot}, {"Figure", StructRole::Figure},
    {"Formula", StructRole::Formula}, {"Form", StructRole::Form}, {"Ruby", StructRole::Ruby},
    {"RB", StructRole::RB}, {"RT", StructRole::RT}, {"RP", StructRole::RP}, {"Warichu", StructRole::Warichu},
    {"WT", StructRole::WT}, {"WP", StructRole::WP},
}};

std::optional<StructRole> standard_role(std::string_view name) {
    for (const auto& entry : kStandardRoles) {
        if (entry.name == name) return entry.role;
    }
    return std::nullopt;
}

std::optional<PageObjectId> page_of(const Object& pg) {
    const auto id = pg.reference_id();
    if (!id) return std::nullopt;
    return PageObjectId{id->number, id->generation};
}

std::optional<std::string> direct_text(const Object& value) {
    if (value.is_reference()) return std::nullopt;
    auto bytes = value.as_string();
    if (!bytes) return std::nullopt;
    return decode_text_string(*bytes);
}

// What a dictionary met in the tree stands for, by its Type: a
// marked-content reference, an object reference, or a structure element.
enum class EntryType : std::uint8_t { Element, Mcr, Objr };

// One Type lookup per dictionary, shared by every test made on it.
EntryType entry_type(const Object& dictionary) {
    const auto type = dictionary.get("Type").as_name();
    if (!type) return EntryType::Element;
    if (*type == "MCR") return EntryType::Mcr;
    if (*type == "OBJR") return EntryType::Objr;
    return EntryType::Element;
}

bool is_dictionary_or_stream(ObjectKind kind) { return kind == ObjectKind::Dictionary || kind == ObjectKind::Stream; }

// The dictionary of a dictionary or stream whose kind is known.
Object dictionary_of(const Object& object, ObjectKind kind) {
    return kind == ObjectKind::Stream ? object.stream_dict() : object;
}

// What one walk shares: the role map, the elements already read and the
// remaining budget.
struct Walk {
    const StructRoleNames& role_map;
    std::unordered_set<ObjectId, ObjectIdHash> visited;
    std::size_t budget = quorvane::limits::pdf_struct_entries;

    bool spend() {
        if (budget == 0) return false;
        --budget;
        return true;
    }

    // False for an indirect element met before; marks it otherwise.
    bool first_visit(const Object& element) {
        const auto id = element.reference_id();
        return !id || visited.insert(*id).second;
    }
};

StructNode mcid_node(std::int64_t mcid, std::optional<PageObjectId> page) {
    StructNode node;
    node.role = StructRole::Span;
    node.mcids.push_back({mcid, page});
    return node;
}

// A marked-content reference dictionary: its MCID with its own page, or
// the given one.
std::optional<MarkedContentRef> mcr_ref(const Object& mcr, std::optional<PageObjectId> page) {
    const auto mcid = mcr.get("MCID").as_integer();
    if (!mcid) return std::nullopt;
    if (auto own = page_of(mcr.get("Pg"))) page = own;
    return MarkedContentRef{*mcid, page};
}

void walk_element(Walk& walk, const Object& element, EntryType type, std::optional<PageObjectId> page, int depth,
                  std::vector<StructNode>& out);

void walk_k_item(Walk& walk, const Object& item, StructNode& node, std::optional<PageObjectId> page, int depth) {
    const ObjectKind kind = item.kind();
    if (kind == ObjectKind::Integer) {
        if (walk.spend()) node.mcids.push_back({*item.as_integer(), page});
        return;
    }
    if (!is_dictionary_or_stream(kind)) return;
    const Object dictionary = dictionary_of(item, kind);
    const EntryType type = entry_type(dictionary);
    if (type == EntryType::Mcr) {
        if (auto ref = mcr_ref(dictionary, page); ref && walk.spend()) node.mcids.push_back(*ref);
        return;
    }
    if (type == EntryType::Objr || depth + 1 > kMaxDepth) return;
    if (walk.first_visit(item)) walk_element(walk, dictionary, type, page, depth + 1, node.children);
}

void read_kids(Walk& walk, const Object& kids, StructNode& node, std::optional<PageObjectId>& page, int depth) {
    const ObjectKind kind = kids.kind();
    if (kind == ObjectKind::Integer) {
        if (walk.spend()) node.mcids.push_back({*kids.as_integer(), page});
    } else if (kind == ObjectKind::Array) {
        const std::size_t count = kids.size();
        for (std::size_t i = 0; i < count && walk.budget > 0; ++i) walk_k_item(walk, kids.at(i), node, page, depth);
    } else if (kind == ObjectKind::Dictionary) {
        const EntryType type = entry_type(kids);
        if (type == EntryType::Mcr) {
            // A single reference's own page becomes the element's page.
            if (auto own = page_of(kids.get("Pg"))) page = own;
            if (auto ref = mcr_ref(kids, page); ref && walk.spend()) node.mcids.push_back(*ref);
        } else if (type == EntryType::Element && depth + 1 <= kMaxDepth && walk.first_visit(kids)) {
            walk_element(walk, kids, type, page, depth + 1, node.children);
        }
    }
}

// `type` is the element's own, already looked up.
void walk_element(Walk& walk, const Object& element, EntryType type, std::optional<PageObjectId> page, int depth,
                  std::vector<StructNode>& out) {
    if (depth > kMaxDepth || !walk.spend()) return;
    if (type == EntryType::Mcr) {
        if (auto ref = mcr_ref(element, page)) out.push_back(mcid_node(ref->mcid, ref->page));
        return;
    }
    if (type == EntryType::Objr) return;
    const auto type_name = element.get("S").as_name();
    if (!type_name) return;
    auto [role, custom_role] = resolve_struct_role(quorvane::utf8_lossy(*type_name), walk.role_map);
    StructNode node;
    node.role = role;
    node.custom_role = std::move(custom_role);
    if (auto own = page_of(element.get("Pg"))) page = own;
    node.alt = direct_text(element.get("Alt"));
    node.actual_text = direct_text(element.get("ActualText"));
    node.lang = direct_text(element.get("Lang"));
    read_kids(walk, element.get("K"), node, page, depth);
    out.push_back(std::move(node));
}

void walk_kid(Walk& walk, const Object& kid, std::optional<PageObjectId> page, std::vector<StructNode>& out) {
    const ObjectKind kind = kid.kind();
    if (kind == ObjectKind::Integer) {
        if (walk.spend()) out.push_back(mcid_node(*kid.as_integer(), page));
    } else if (is_dictionary_or_stream(kind) && walk.first_visit(kid)) {
        const Object dictionary = dictionary_of(kid, kind);
        walk_element(walk, dictionary, entry_type(dictionary), page, 0, out);
    }
}

StructRoleNames read_role_map(const Object& root) {
    StructRoleNames names;
    const Object role_map = root.get("RoleMap");
    if (!role_map.is_dictionary()) return names;
    for (const auto& [key, value] : role_map.entries()) {
        if (auto name = value.as_name()) names[quorvane::utf8_lossy(key)] = quorvane::utf8_lossy(*name);
    }
    return names;
}

void record_roles(const StructNode& node, const PageMap& pages, McidRoleMap& roles) {
    for (const auto& ref : node.mcids) {
        if (!ref.page) continue;
        const auto page = pages.find(*ref.page);
        if (page != pages.end()) roles[page->second][ref.mcid] = node.role;
    }
}

}  // namespace

ResolvedRole resolve_struct_role(std::string_view name, const StructRoleNames& role_map) {
    std::string current(name);
    for (int lookups = 0;;) {
        if (auto role = standard_role(current)) return {*role, {}};
        const auto mapped = role_map.find(current);
        if (mapped == role_map.end()) return {StructRole::Custom, std::move(current)};
        if (++lookups == kMaxRoleLookups) return {StructRole::Custom, std::string(name)};
        current = mapped->second;
    }
}

PageMap build_page_map(const Document& document) {
    PageMap pages;
    const auto& list = document.pages();
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (auto id = list[index].reference_id()) {
            pages.emplace(PageObjectId{id->number, id->generation}, static_cast<std::uint32_t>(index + 1));
        }
    }
    return pages;
}

// Parents before children, siblings in order, without recursion: the tree
// is at most 64 levels deep but may be wide.
McidRoleMap collect_mcid_roles(const std::vector<StructNode>& nodes, const PageMap& pages) {
    McidRoleMap roles;
    std::vector<std::pair<const std::vector<StructNode>*, std::size_t>> stack{{&nodes, 0}};
    while (!stack.empty()) {
        auto& [siblings, next] = stack.back();
        if (next == siblings->size()) {
            stack.pop_back();
            continue;
        }
        const StructNode& node = (*siblings)[next++];
        record_roles(node, pages, roles);
        if (!node.children.empty()) stack.push_back({&node.children, 0});
    }
    return roles;
}

StructTree read_struct_tree(const Document& document) {
    StructTree tree;
    const Object root = document.root().get("StructTreeRoot");
    if (!root.is_dictionary()) return tree;
    const StructRoleNames role_map = read_role_map(root);
    Walk walk{role_map, {}};
    const std::optional<PageObjectId> root_page = page_of(root.get("Pg"));
    const Object kids = root.get("K");
    if (kids.is_array()) {
        for (std::size_t i = 0; i < kids.size() && walk.budget > 0; ++i) walk_kid(walk, kids.at(i), root_page, tree.nodes);
    } else {
        walk_kid(walk, kids, root_page, tree.nodes);
    }
    if (tree.nodes.empty()) return tree;
    const PageMap pages = build_page_map(document);
    tree.mcid_roles = collect_mcid_roles(tree.nodes, pages);
    collect_struct_tables(tree.nodes, pages, tree.tables);
    return tree;
}

}  // namespace folioscope

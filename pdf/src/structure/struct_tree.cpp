// Reading the structure tree. The walk recurses at most 64 levels deep (the
// depth is counted, so reference cycles end there too). Every indirect
// element is read once, at its first place, and the walk gathers at most a
// fixed number of elements and references, so a tree that lists the same
// child many times at every level stays linear in the file's size.
#include "structure/struct_tree.hpp"

#include <array>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/limits.hpp"
#include "core/utf8.hpp"
#include "reader/parsed_object_reader.hpp"
#include "load/text_strings.hpp"
#include "structure/struct_table_collectors.hpp"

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

PageObjectId page_id(ObjectId id) { return PageObjectId{id.number, id.generation}; }

// A value met in the tree: a value of an object parsed from the file's
// bytes, or an Object read through the library where the parser declined.
struct TreeValue {
    std::shared_ptr<const ParsedObject> parsed;  // null: `object` holds the value
    std::uint32_t index = 0;                     // of the value in `parsed`
    Object object;
    std::optional<ObjectId> via;  // the reference a parsed value was reached through

    const ParsedValue& value() const { return parsed->values[index]; }
};

// Reads the tree's values: references are followed through the parsed
// object reader first and through the library when it declines.
class TreeReader {
public:
    TreeReader(const Document& document, const PageMap& pages, StructObjectReading reading)
        : document_(document), pages_(pages) {
        if (reading == StructObjectReading::ParsedWhereItCan) parser_.emplace(document);
    }

    // The id a dictionary entry refers to, without reading the object it
    // names unless it must: the library reads an entry that refers to a
    // missing object as absent, so such a reference gives none.
    std::optional<ObjectId> entry_reference(const TreeValue& dictionary, std::string_view key) {
        if (!dictionary.parsed) return dictionary.object.get(key).reference_id();
        const auto found = dictionary.parsed->find(dictionary.index, key);
        if (!found) return std::nullopt;
        const ParsedValue& value = dictionary.parsed->values[*found];
        if (value.kind != ParsedKind::Reference || !refers_to_object(value.reference)) return std::nullopt;
        return value.reference;
    }

    // An Object of the library; one that is a reference is read again
    // through the parser, so the library does not parse it.
    TreeValue from_object(Object object) {
        if (parser_) {
            if (const auto id = object.reference_id()) {
                if (auto parsed = parser_->read(*id)) return {std::move(parsed), 0, {}, id};
            }
        }
        return {nullptr, 0, std::move(object), std::nullopt};
    }

    // The value at `index` of a parsed object, its reference followed.
    TreeValue member(const TreeValue& owner, std::uint32_t index) {
        const ParsedValue& value = owner.parsed->values[index];
        if (value.kind != ParsedKind::Reference) return {owner.parsed, index, {}, std::nullopt};
        if (auto parsed = parser_->read(value.reference)) return {std::move(parsed), 0, {}, value.reference};
        return {nullptr, 0, document_.object(value.reference).value_or(Object{}), std::nullopt};
    }

    TreeValue get(const TreeValue& dictionary, std::string_view key) {
        if (!dictionary.parsed) return from_object(dictionary.object.get(key));
        const auto found = dictionary.parsed->find(dictionary.index, key);
        return found ? member(dictionary, *found) : TreeValue{};
    }

    // Calls `visit` with each item of an array while it returns true.
    template <typename Visit>
    void for_each_item(const TreeValue& array, Visit visit) {
        if (!array.parsed) {
            const std::size_t count = array.object.size();
            for (std::size_t i = 0; i < count; ++i) {
                if (!visit(from_object(array.object.at(i)))) return;
            }
            return;
        }
        const ParsedValue& value = array.value();
        for (std::uint32_t item = array.index + 1; item < value.end; item = array.parsed->values[item].end) {
            if (!visit(member(array, item))) return;
        }
    }

    // Calls `visit` with each key and value of a dictionary.
    template <typename Visit>
    void for_each_entry(const TreeValue& dictionary, Visit visit) {
        if (!dictionary.parsed) {
            for (const auto& [key, value] : dictionary.object.entries()) visit(std::string_view(key), from_object(value));
            return;
        }
        const ParsedObject& object = *dictionary.parsed;
        for (std::uint32_t key = dictionary.index + 1; key < dictionary.value().end;) {
            visit(object.text_of(object.values[key]), member(dictionary, key + 1));
            key = object.values[key + 1].end;
        }
    }

private:
    // Pages are known to exist; anything else is looked up once, through
    // the parser where it can tell.
    bool refers_to_object(ObjectId id) {
        if (pages_.contains(page_id(id))) return true;
        const auto [known, inserted] = existing_.try_emplace(id, false);
        if (inserted) known->second = exists(id);
        return known->second;
    }

    bool exists(ObjectId id) {
        if (parser_) {
            if (const std::optional<bool> parsed = parser_->exists(id)) return *parsed;
        }
        return document_.object(id).has_value();
    }

    const Document& document_;
    const PageMap& pages_;
    std::optional<ParsedObjectReader> parser_;
    std::unordered_map<ObjectId, bool, ObjectIdHash> existing_;  // whether an id names an object
};

ObjectKind kind(const TreeValue& value) {
    return value.parsed ? object_kind_of(value.value().kind) : value.object.kind();
}

std::optional<ObjectId> reference_id(const TreeValue& value) {
    return value.parsed ? value.via : value.object.reference_id();
}

std::optional<std::int64_t> as_integer(const TreeValue& value) {
    if (!value.parsed) return value.object.as_integer();
    if (value.value().kind != ParsedKind::Integer) return std::nullopt;
    return value.value().integer;
}

std::optional<std::string> as_name(const TreeValue& value) {
    if (!value.parsed) return value.object.as_name();
    if (value.value().kind != ParsedKind::Name) return std::nullopt;
    return std::string(value.parsed->text_of(value.value()));
}

std::optional<PageObjectId> page_of(TreeReader& reader, const TreeValue& dictionary) {
    const auto id = reader.entry_reference(dictionary, "Pg");
    if (!id) return std::nullopt;
    return page_id(*id);
}

// A text string held directly in the dictionary (not by reference).
std::optional<std::string> direct_text(const TreeValue& dictionary, std::string_view key) {
    if (!dictionary.parsed) {
        const Object value = dictionary.object.get(key);
        if (value.is_reference()) return std::nullopt;
        auto bytes = value.as_string();
        if (!bytes) return std::nullopt;
        return decode_text_string(*bytes);
    }
    const auto found = dictionary.parsed->find(dictionary.index, key);
    if (!found) return std::nullopt;
    const ParsedValue& value = dictionary.parsed->values[*found];
    if (value.kind != ParsedKind::String) return std::nullopt;
    return decode_text_string(dictionary.parsed->text_of(value));
}

// What a dictionary met in the tree stands for, by its Type: a
// marked-content reference, an object reference, or a structure element.
enum class EntryType : std::uint8_t { Element, Mcr, Objr };

bool is_dictionary_or_stream(ObjectKind kind) { return kind == ObjectKind::Dictionary || kind == ObjectKind::Stream; }

// The dictionary of a dictionary or stream whose kind is known.
TreeValue dictionary_of(const TreeValue& value, ObjectKind kind) {
    if (kind != ObjectKind::Stream) return value;
    return {nullptr, 0, value.object.stream_dict(), std::nullopt};
}

// What one walk shares: the reader, the role map, the elements already read
// and the remaining budget.
struct Walk {
    TreeReader& reader;
    const StructRoleNames& role_map;
    std::unordered_set<ObjectId, ObjectIdHash> visited;
    std::size_t budget = quorvane::limits::pdf_struct_entries;

    bool spend() {
        if (budget == 0) return false;
        --budget;
        return true;
    }

    // False for an indirect element met before; marks it otherwise.
    bool first_visit(const TreeValue& element) {
        const auto id = reference_id(element);
        return !id || visited.insert(*id).second;
    }

    // One Type lookup per dictionary, shared by every test made on it.
    EntryType entry_type(const TreeValue& dictionary) {
        const auto type = as_name(reader.get(dictionary, "Type"));
        if (!type) return EntryType::Element;
        if (*type == "MCR") return EntryType::Mcr;
        if (*type == "OBJR") return EntryType::Objr;
        return EntryType::Element;
    }

    // A marked-content reference dictionary: its MCID with its own page, or
    // the given one.
    std::optional<MarkedContentRef> mcr_ref(const TreeValue& mcr, std::optional<PageObjectId> page) {
        const auto mcid = as_integer(reader.get(mcr, "MCID"));
        if (!mcid) return std::nullopt;
        if (auto own = page_of(reader, mcr)) page = own;
        return MarkedContentRef{*mcid, page};
    }
};

StructNode mcid_node(std::int64_t mcid, std::optional<PageObjectId> page) {
    StructNode node;
    node.role = StructRole::Span;
    node.mcids.push_back({mcid, page});
    return node;
}

void walk_element(Walk& walk, const TreeValue& element, EntryType type, std::optional<PageObjectId> page, int depth,
                  std::vector<StructNode>& out);

void walk_k_item(Walk& walk, const TreeValue& item, StructNode& node, std::optional<PageObjectId> page, int depth) {
    const ObjectKind item_kind = kind(item);
    if (item_kind == ObjectKind::Integer) {
        if (walk.spend()) node.mcids.push_back({*as_integer(item), page});
        return;
    }
    if (!is_dictionary_or_stream(item_kind)) return;
    const TreeValue dictionary = dictionary_of(item, item_kind);
    const EntryType type = walk.entry_type(dictionary);
    if (type == EntryType::Mcr) {
        if (auto ref = walk.mcr_ref(dictionary, page); ref && walk.spend()) node.mcids.push_back(*ref);
        return;
    }
    if (type == EntryType::Objr || depth + 1 > kMaxDepth) return;
    if (walk.first_visit(item)) walk_element(walk, dictionary, type, page, depth + 1, node.children);
}

void read_kids(Walk& walk, const TreeValue& kids, StructNode& node, std::optional<PageObjectId>& page, int depth) {
    const ObjectKind kids_kind = kind(kids);
    if (kids_kind == ObjectKind::Integer) {
        if (walk.spend()) node.mcids.push_back({*as_integer(kids), page});
    } else if (kids_kind == ObjectKind::Array) {
        walk.reader.for_each_item(kids, [&](const TreeValue& item) {
            if (walk.budget == 0) return false;
            walk_k_item(walk, item, node, page, depth);
            return true;
        });
    } else if (kids_kind == ObjectKind::Dictionary) {
        const EntryType type = walk.entry_type(kids);
        if (type == EntryType::Mcr) {
            // A single reference's own page becomes the element's page.
            if (auto own = page_of(walk.reader, kids)) page = own;
            if (auto ref = walk.mcr_ref(kids, page); ref && walk.spend()) node.mcids.push_back(*ref);
        } else if (type == EntryType::Element && depth + 1 <= kMaxDepth && walk.first_visit(kids)) {
            walk_element(walk, kids, type, page, depth + 1, node.children);
        }
    }
}

// `type` is the element's own, already looked up.
void walk_element(Walk& walk, const TreeValue& element, EntryType type, std::optional<PageObjectId> page, int depth,
                  std::vector<StructNode>& out) {
    if (depth > kMaxDepth || !walk.spend()) return;
    if (type == EntryType::Mcr) {
        if (auto ref = walk.mcr_ref(element, page)) out.push_back(mcid_node(ref->mcid, ref->page));
        return;
    }
    if (type == EntryType::Objr) return;
    const auto type_name = as_name(walk.reader.get(element, "S"));
    if (!type_name) return;
    auto [role, custom_role] = resolve_struct_role(quorvane::utf8_lossy(*type_name), walk.role_map);
    StructNode node;
    node.role = role;
    node.custom_role = std::move(custom_role);
    if (auto own = page_of(walk.reader, element)) page = own;
    node.alt = direct_text(element, "Alt");
    node.actual_text = direct_text(element, "ActualText");
    node.lang = direct_text(element, "Lang");
    read_kids(walk, walk.reader.get(element, "K"), node, page, depth);
    out.push_back(std::move(node));
}

void walk_kid(Walk& walk, const TreeValue& kid, std::optional<PageObjectId> page, std::vector<StructNode>& out) {
    const ObjectKind kid_kind = kind(kid);
    if (kid_kind == ObjectKind::Integer) {
        if (walk.spend()) out.push_back(mcid_node(*as_integer(kid), page));
    } else if (is_dictionary_or_stream(kid_kind) && walk.first_visit(kid)) {
        const TreeValue dictionary = dictionary_of(kid, kid_kind);
        walk_element(walk, dictionary, walk.entry_type(dictionary), page, 0, out);
    }
}

StructRoleNames read_role_map(TreeReader& reader, const TreeValue& root) {
    StructRoleNames names;
    const TreeValue role_map = reader.get(root, "RoleMap");
    if (kind(role_map) != ObjectKind::Dictionary) return names;
    reader.for_each_entry(role_map, [&](std::string_view key, const TreeValue& value) {
        if (auto name = as_name(value)) names[quorvane::utf8_lossy(key)] = quorvane::utf8_lossy(*name);
    });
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

StructTree read_struct_tree(const Document& document, StructObjectReading reading) {
    StructTree tree;
    const PageMap pages = build_page_map(document);
    TreeReader reader(document, pages, reading);
    // Through the catalog as parsed, so that finding the root does not make
    // the library parse the object stream the root sits in.
    const TreeValue root = reader.get(reader.from_object(document.root()), "StructTreeRoot");
    if (kind(root) != ObjectKind::Dictionary) return tree;
    const StructRoleNames role_map = read_role_map(reader, root);
    Walk walk{reader, role_map, {}};
    const std::optional<PageObjectId> root_page = page_of(reader, root);
    const TreeValue kids = reader.get(root, "K");
    if (kind(kids) == ObjectKind::Array) {
        reader.for_each_item(kids, [&](const TreeValue& kid) {
            if (walk.budget == 0) return false;
            walk_kid(walk, kid, root_page, tree.nodes);
            return true;
        });
    } else {
        walk_kid(walk, kids, root_page, tree.nodes);
    }
    if (tree.nodes.empty()) return tree;
    tree.mcid_roles = collect_mcid_roles(tree.nodes, pages);
    collect_struct_tables(tree.nodes, pages, tree.tables);
    return tree;
}

}  // namespace folioscope

#pragma once
// The logical structure of a tagged PDF: the elements below the catalog's
// StructTreeRoot with their roles, marked-content references and texts, and
// what the later stages read from it (the role of each marked-content id per
// page, and the tables the tree describes).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reader/reader.hpp"
#include "structure/struct_records.hpp"

namespace folioscope {

// Page number to MCID to the role of the element that cites it.
using McidRoleMap = std::unordered_map<std::uint32_t, std::unordered_map<std::int64_t, StructRole>>;

// Custom structure-type name to the name it stands for.
using StructRoleNames = std::unordered_map<std::string, std::string>;

struct StructTree {
    std::vector<StructNode> nodes;  // top-level elements
    McidRoleMap mcid_roles;
    std::vector<StructTable> tables;
};

// How the walk reads the tree's objects: parsed straight from the file's
// bytes where the strict parser can, through the document's Objects
// otherwise (the default); or through Objects only, which gives the same
// tree more slowly (for checking the two agree).
enum class StructObjectReading : std::uint8_t { ParsedWhereItCan, LibraryOnly };

// Never fails: a document without a usable StructTreeRoot gives an empty
// tree. At most 64 levels are read; an element shared by several parents is
// read at its first place only.
StructTree read_struct_tree(const Document& document,
                            StructObjectReading reading = StructObjectReading::ParsedWhereItCan);

// The role a structure-type name stands for, following the role map up to
// eight times; a name that reaches no standard role is Custom with
// `custom_role` set.
struct ResolvedRole {
    StructRole role = StructRole::Custom;
    std::string custom_role;
};
ResolvedRole resolve_struct_role(std::string_view name, const StructRoleNames& role_map);

// The object id of each page, to its 1-based page number.
PageMap build_page_map(const Document& document);

McidRoleMap collect_mcid_roles(const std::vector<StructNode>& nodes, const PageMap& pages);

}  // namespace folioscope

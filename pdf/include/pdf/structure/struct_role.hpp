#pragma once
// Structure roles of a tagged PDF and the per-page map from marked-content
// ids to roles, as the structure tree yields them.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace folioscope {

// The standard structure types, in their conventional order; every other type
// name is Custom and keeps its name in `StructRole::custom_name`.
enum class StructRoleKind : std::uint8_t {
    Document, Part, Art, Sect, Div, BlockQuote, Caption, TOC, TOCI, Index, NonStruct, Private,
    H, H1, H2, H3, H4, H5, H6, P, L, LI, Lbl, LBody, Table, TR, TH, TD, THead, TBody, TFoot,
    Span, Quote, Note, Reference, BibEntry, Code, Link, Annot, Figure, Formula, Form, Ruby, RB,
    RT, RP, Warichu, WT, WP, Custom
};

// The role of one structure element. A custom role never equals a standard
// one, whatever its name.
struct StructRole {
    StructRoleKind kind = StructRoleKind::Custom;
    std::string custom_name;

    friend bool operator==(const StructRole&, const StructRole&) = default;
};

// Page number to (marked-content id to role).
using StructRoleMap = std::unordered_map<std::uint32_t, std::unordered_map<std::int64_t, StructRole>>;

}  // namespace folioscope

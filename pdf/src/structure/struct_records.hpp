#pragma once
// The records of a document's structure tree as far as the table detectors
// read them: element roles, children and marked-content references, and the
// rows and cells of tagged tables gathered from it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace folioscope {

// The standard structure types, and Custom for any role that maps to none.
enum class StructRole : std::uint8_t {
    Document, Part, Art, Sect, Div, BlockQuote, Caption, TOC, TOCI, Index, NonStruct, Private,
    H, H1, H2, H3, H4, H5, H6, P, L, LI, Lbl, LBody,
    Table, TR, TH, TD, THead, TBody, TFoot,
    Span, Quote, Note, Reference, BibEntry, Code, Link, Annot, Ruby, RB, RT, RP, Warichu, WT, WP,
    Figure, Formula, Form,
    Custom,
};

// The object id of a page object.
struct PageObjectId {
    std::uint32_t number = 0;
    std::uint16_t generation = 0;
    bool operator==(const PageObjectId&) const = default;
};

struct PageObjectIdHash {
    std::size_t operator()(const PageObjectId& id) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{id.number} << 16) | id.generation);
    }
};

// Page object id to 1-based page number.
using PageMap = std::unordered_map<PageObjectId, std::uint32_t, PageObjectIdHash>;

// A marked-content reference of an element: the MCID and, when known, the
// page whose content it names.
struct MarkedContentRef {
    std::int64_t mcid = 0;
    std::optional<PageObjectId> page;
};

// One element of the structure tree, children in document order.
struct StructNode {
    StructRole role = StructRole::Custom;
    std::vector<StructNode> children;
    std::vector<MarkedContentRef> mcids;
    std::string custom_role;  // the name of a Custom role
    std::optional<std::string> alt;
    std::optional<std::string> actual_text;
    std::optional<std::string> lang;
};

// A marked-content id with the 1-based page it belongs to.
struct CellMcid {
    std::int64_t mcid = 0;
    std::uint32_t page = 0;
    bool operator==(const CellMcid&) const = default;
};

struct StructCell {
    std::vector<CellMcid> mcids;  // of the cell and all its descendants
    bool is_header = false;       // TH rather than TD
};

using StructRow = std::vector<StructCell>;

// The rows of one Table element, in document order.
struct StructTable {
    std::vector<StructRow> rows;
};

}  // namespace folioscope

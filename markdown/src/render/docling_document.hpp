#pragma once
// The Docling document as it is built in memory before it is written: two
// root groups, the lists of groups, texts and tables in the order created,
// and the page entries keyed by their decimal page number.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

// A reference to one node: "#/body", "#/furniture", "#/groups/{}",
// "#/texts/{}" or "#/tables/{}".
struct DoclingRef {
    enum class Kind : std::uint8_t { Body, Furniture, Group, Text, Table };
    Kind kind = Kind::Body;
    std::size_t index = 0;
};

enum class DoclingContentLayer : std::uint8_t { Body, Furniture };

enum class DoclingGroupLabel : std::uint8_t { List, OrderedList, Section, Chapter, Unspecified };

enum class DoclingItemLabel : std::uint8_t {
    Title, SectionHeader, Paragraph, ListItem, Text, Caption, Table, Footnote,
    PageHeader, PageFooter, Formula, Code, Reference,
};

struct DoclingGroupItem {
    DoclingRef self_ref;
    std::optional<DoclingRef> parent;
    std::vector<DoclingRef> children;
    DoclingContentLayer content_layer = DoclingContentLayer::Body;
    std::string name;
    DoclingGroupLabel label = DoclingGroupLabel::Section;
};

// orig and text are always the same text, so it is held once.
struct DoclingTextItem {
    DoclingRef self_ref;
    DoclingRef parent;
    DoclingContentLayer content_layer = DoclingContentLayer::Body;
    DoclingItemLabel label = DoclingItemLabel::Paragraph;
    std::string text;
};

struct DoclingTableCell {
    std::uint64_t row = 0;     // start_row_offset_idx; spans are always 1
    std::uint64_t column = 0;  // start_col_offset_idx
    std::string text;
    bool column_header = false;
};

struct DoclingTableItem {
    DoclingRef self_ref;
    DoclingRef parent;
    DoclingContentLayer content_layer = DoclingContentLayer::Body;
    std::vector<DoclingTableCell> cells;
    std::uint64_t num_rows = 0;
    std::uint64_t num_cols = 0;
    std::vector<DoclingRef> captions;
};

struct DoclingPageItem {
    double width = 0.0;
    double height = 0.0;
    std::uint64_t page_no = 0;
};

struct DoclingDocument {
    std::string name;
    DoclingGroupItem furniture;
    DoclingGroupItem body;
    std::vector<DoclingGroupItem> groups;
    std::vector<DoclingTextItem> texts;
    std::vector<DoclingTableItem> tables;
    // Keyed by the decimal page number; std::map orders the keys byte by byte.
    std::map<std::string, DoclingPageItem> pages;
};

// Appends the document's JSON to `out`.
void write_docling_json(std::string& out, const DoclingDocument& document);

}  // namespace quorvane

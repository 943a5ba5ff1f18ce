// Writing the Docling document as compact JSON, members in the schema's order.
#include <string_view>

#include "core/json_writer.hpp"
#include "render/docling_document.hpp"

namespace quorvane {

namespace {

// Indexed by the numeric value of DoclingGroupLabel, so the order and number of entries must match
// that enum.
constexpr std::string_view kGroupLabels[] = {"list", "ordered_list", "section", "chapter", "unspecified"};

// Indexed by DoclingItemLabel in the same way: PageHeader has the value 8 and picks "page_header".
// A label added to the middle of the enum needs its name at the same place here, or later labels
// get the wrong name.
constexpr std::string_view kItemLabels[] = {
    "title", "section_header", "paragraph", "list_item", "text", "caption", "table",
    "footnote", "page_header", "page_footer", "formula", "code", "reference",
};

std::string_view layer_name(DoclingContentLayer layer) {
    return layer == DoclingContentLayer::Body ? "body" : "furniture";
}

// The reference text between quotation marks ("#/texts/3").
void write_ref_text(std::string& out, DoclingRef ref) {
    out.push_back('"');
    switch (ref.kind) {
        case DoclingRef::Kind::Body: out.append("#/body"); break;
        case DoclingRef::Kind::Furniture: out.append("#/furniture"); break;
        case DoclingRef::Kind::Group: out.append("#/groups/"); break;
        case DoclingRef::Kind::Text: out.append("#/texts/"); break;
        case DoclingRef::Kind::Table: out.append("#/tables/"); break;
    }
    // The two roots are single nodes, so their reference ends at the name; the others add their
    // position in the matching array.
    if (ref.kind != DoclingRef::Kind::Body && ref.kind != DoclingRef::Kind::Furniture) {
        append_json_unsigned(out, ref.index);
    }
    out.push_back('"');
}

// The object form, used for parents, children and captions: {"$ref":"#/texts/3"}. A node's own
// self_ref is the bare string from write_ref_text instead.
void write_docling_ref(std::string& out, DoclingRef ref) {
    out.append("{\"$ref\":");
    write_ref_text(out, ref);
    out.push_back('}');
}

void write_ref_list(std::string& out, const std::vector<DoclingRef>& refs) {
    out.push_back('[');
    for (std::size_t i = 0; i < refs.size(); ++i) {
        if (i > 0) out.push_back(',');
        write_docling_ref(out, refs[i]);
    }
    out.push_back(']');
}

// "self_ref" and, when set, "parent": the members every node opens with.
void write_node_head(std::string& out, DoclingRef self, const DoclingRef* parent) {
    // Opens the node's object and leaves it open; the caller adds its members and closes it.
    out.append("{\"self_ref\":");
    write_ref_text(out, self);
    if (parent != nullptr) {
        out.append(",\"parent\":");
        write_docling_ref(out, *parent);
    }
}

// Writes the text without escaping, so it is only for fixed words such as layer names and labels.
// Free text must go through append_json_string. The leading comma means that another member has to
// come before this one.
void write_member_text(std::string& out, std::string_view name, std::string_view text) {
    out.append(",\"");
    out.append(name);
    out.append("\":\"");
    out.append(text);
    out.push_back('"');
}

void write_docling_group(std::string& out, const DoclingGroupItem& group) {
    // The pointer refers into the group itself and is used only during this call. It is null for
    // the two roots, which therefore have no "parent" member.
    write_node_head(out, group.self_ref, group.parent ? &*group.parent : nullptr);
    out.append(",\"children\":");
    write_ref_list(out, group.children);
    write_member_text(out, "content_layer", layer_name(group.content_layer));
    out.append(",\"name\":");
    append_json_string(out, group.name);
    write_member_text(out, "label", kGroupLabels[static_cast<std::size_t>(group.label)]);
    out.push_back('}');
}

void write_item_head(std::string& out, DoclingRef self, DoclingRef parent, DoclingContentLayer layer,
                     DoclingItemLabel label) {
    write_node_head(out, self, &parent);
    // Texts and tables never have children, because the builder's add_child ignores such parents,
    // so the empty list is written as a constant.
    out.append(",\"children\":[]");
    write_member_text(out, "content_layer", layer_name(layer));
    write_member_text(out, "label", kItemLabels[static_cast<std::size_t>(label)]);
    out.append(",\"prov\":[]");
}

void write_text_item(std::string& out, const DoclingTextItem& item) {
    write_item_head(out, item.self_ref, item.parent, item.content_layer, item.label);
    // Both members get the same text, so each text item costs its escaped length twice in the
    // output.
    out.append(",\"orig\":");
    append_json_string(out, item.text);
    out.append(",\"text\":");
    append_json_string(out, item.text);
    out.push_back('}');
}

// End offsets are exclusive: a cell in row 2 starts at 2 and ends at 3, which agrees with its span
// of 1. The fixed text here is what kDoclingLeastCellBytes must stay at or below, so check that
// constant when members are removed or shortened.
void write_table_cell(std::string& out, const DoclingTableCell& cell) {
    out.append("{\"row_span\":1,\"col_span\":1,\"start_row_offset_idx\":");
    append_json_unsigned(out, cell.row);
    out.append(",\"end_row_offset_idx\":");
    append_json_unsigned(out, cell.row + 1);
    out.append(",\"start_col_offset_idx\":");
    append_json_unsigned(out, cell.column);
    out.append(",\"end_col_offset_idx\":");
    append_json_unsigned(out, cell.column + 1);
    out.append(",\"text\":");
    append_json_string(out, cell.text);
    out.append(",\"column_header\":");
    out.append(cell.column_header ? "true" : "false");
    out.append(",\"row_header\":false,\"row_section\":false}");
}

void write_table_item(std::string& out, const DoclingTableItem& item) {
    write_item_head(out, item.self_ref, item.parent, item.content_layer, DoclingItemLabel::Table);
    out.append(",\"data\":{\"table_cells\":[");
    for (std::size_t i = 0; i < item.cells.size(); ++i) {
        if (i > 0) out.push_back(',');
        write_table_cell(out, item.cells[i]);
    }
    out.append("],\"num_rows\":");
    append_json_unsigned(out, item.num_rows);
    out.append(",\"num_cols\":");
    append_json_unsigned(out, item.num_cols);
    out.push_back('}');
    // The member is left out, not written as an empty list, when the table has no caption.
    if (!item.captions.empty()) {
        out.append(",\"captions\":");
        write_ref_list(out, item.captions);
    }
    out.push_back('}');
}

template <class Item, class Write>
void write_array(std::string& out, const std::vector<Item>& items, Write write) {
    // Items must be written in stored order with none skipped, because references such as
    // "#/tables/1" name positions in the array written here.
    out.push_back('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out.push_back(',');
        write(out, items[i]);
    }
    out.push_back(']');
}

void write_pages(std::string& out, const std::map<std::string, DoclingPageItem>& pages) {
    out.push_back('{');
    bool first = true;
    // Pages come out in the byte order of their keys, so "10" stands before "2"; page_no carries
    // the number itself.
    for (const auto& [key, page] : pages) {
        if (!first) out.push_back(',');
        first = false;
        append_json_string(out, key);
        out.append(":{\"size\":{\"width\":");
        append_json_double(out, page.width);
        out.append(",\"height\":");
        append_json_double(out, page.height);
        out.append("},\"page_no\":");
        append_json_unsigned(out, page.page_no);
        out.push_back('}');
    }
    out.push_back('}');
}

}  // namespace

// Appends to what out already holds and closes every object it opens. The pictures and
// key_value_items lists are constants, as the document has no fields for them. An empty document
// still gets both roots, its arrays and an empty pages object.
void write_docling_json(std::string& out, const DoclingDocument& document) {
    out.append("{\"schema_name\":\"DoclingDocument\",\"version\":\"1.9.0\",\"name\":");
    append_json_string(out, document.name);
    out.append(",\"furniture\":");
    write_docling_group(out, document.furniture);
    out.append(",\"body\":");
    write_docling_group(out, document.body);
    out.append(",\"groups\":");
    write_array(out, document.groups, write_docling_group);
    out.append(",\"texts\":");
    write_array(out, document.texts, write_text_item);
    out.append(",\"pictures\":[],\"tables\":");
    write_array(out, document.tables, write_table_item);
    out.append(",\"key_value_items\":[],\"pages\":");
    write_pages(out, document.pages);
    out.push_back('}');
}

}  // namespace quorvane

/*
 * Serialises a DocumentIr to JSON text. ir_to_json owns the output string and passes one
 * JsonWriter by reference down the tree; the helpers append to it as they run, so the order of
 * calls is the order of members in the output. The writer places the commas, which leaves a helper
 * with one duty: to write one complete value wherever a value is due. Absent optional values
 * become null, apart from pdf, whose key is left out altogether.
 */
#include "core/ir_json.hpp"

#include <optional>

namespace quorvane {

namespace {

// One depth-first pass over the tree; each record writes itself as an object.

void write_text_list(JsonWriter& json, const std::vector<std::string>& texts) {
    json.begin_array();
    for (const auto& text : texts) json.string(text);
    json.end_array();
}

// Null stands for an absent text and "" for one that is present but empty, so a reader can tell
// them apart.
void write_optional_text(JsonWriter& json, const std::optional<std::string>& text) {
    if (text) {
        json.string(*text);
    } else {
        json.null();
    }
}

void write_property_map(JsonWriter& json, const PropertyMap& map) {
    json.begin_object();
    // Members come out in the iteration order of PropertyMap, and nothing here sorts them.
    for (const auto& [name, value] : map) json.key(name).string(value);
    json.end_object();
}

// The three maps are written even when they hold nothing, as {}, so a reader can rely on the keys
// once properties is not null.
void write_properties(JsonWriter& json, const DocumentProperties& properties) {
    json.begin_object();
    json.key("core");
    write_property_map(json, properties.core);
    json.key("app");
    write_property_map(json, properties.app);
    json.key("custom");
    write_property_map(json, properties.custom);
    json.end_object();
}

void write_hyperlink(JsonWriter& json, const Hyperlink& link) {
    json.begin_object();
    json.key("display").string(link.display);
    json.key("target").string(link.target);
    json.key("rel_id");
    write_optional_text(json, link.rel_id);
    json.end_object();
}

// The alternative held by the variant becomes the name of the object's single member, as in
// {"Text":"abc"}, or {"Link":{...}} for a hyperlink.
void write_inline(JsonWriter& json, const Inline& item) {
    json.begin_object();
    if (const auto* text = std::get_if<std::string>(&item)) {
        json.key("Text").string(*text);
    } else {
        json.key("Link");
        // std::get throws if the item is not a Hyperlink, so a third alternative in Inline would
        // need its own branch before this one.
        write_hyperlink(json, std::get<Hyperlink>(item));
    }
    json.end_object();
}

void write_paragraph(JsonWriter& json, const Paragraph& paragraph) {
    json.begin_object();
    json.key("inlines").begin_array();
    for (const auto& item : paragraph.inlines) write_inline(json, item);
    json.end_array();
    json.end_object();
}

void write_paragraphs(JsonWriter& json, const std::vector<Paragraph>& paragraphs) {
    json.begin_array();
    for (const auto& paragraph : paragraphs) write_paragraph(json, paragraph);
    json.end_array();
}

// A cell from empty_table_cell comes out as {"content":[{"inlines":[{"Text":""}]}]}, not as an
// empty list.
void write_cell(JsonWriter& json, const TableCell& cell) {
    json.begin_object();
    json.key("content");
    write_paragraphs(json, cell.content);
    json.end_object();
}

void write_table(JsonWriter& json, const Table& table) {
    json.begin_object();
    json.key("caption");
    write_optional_text(json, table.caption);
    json.key("headers");
    write_text_list(json, table.headers);
    json.key("rows").begin_array();
    // Rows are written at the length they have. Nothing is padded here, so a table is rectangular
    // in the JSON only if its rows already were, as table_with_synthetic_headers makes them.
    for (const auto& row : table.rows) {
        json.begin_array();
        for (const auto& cell : row) write_cell(json, cell);
        json.end_array();
    }
    json.end_array();
    json.key("synthetic_headers").boolean(table.synthetic_headers);
    json.end_object();
}

// Paragraphs and tables become an object with one member named after the type, but a separator
// carries no data and becomes a bare string. A reader of the blocks array must therefore accept
// both objects and strings.
void write_block(JsonWriter& json, const Block& block) {
    if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
        json.begin_object().key("Paragraph");
        write_paragraph(json, *paragraph);
        json.end_object();
    } else if (const auto* table = std::get_if<Table>(&block)) {
        json.begin_object().key("Table");
        write_table(json, *table);
        json.end_object();
    } else {
        // This branch takes whatever is neither a paragraph nor a table, so a new alternative in
        // Block would be written as "Separator" until it gets a branch of its own.
        json.string("Separator");
    }
}

void write_blocks(JsonWriter& json, const std::vector<Block>& blocks) {
    json.begin_array();
    for (const auto& block : blocks) write_block(json, block);
    json.end_array();
}

void write_comments(JsonWriter& json, const std::vector<Comment>& comments) {
    json.begin_array();
    for (const auto& comment : comments) {
        json.begin_object();
        json.key("id").string(comment.id);
        json.key("author").string(comment.author);
        json.key("text").string(comment.text);
        json.end_object();
    }
    json.end_array();
}

// The three lists are written even when empty, so the sheet from empty_csv_workbook gives
// {"name":"Sheet1","tables":[],"formulas":[],"hyperlinks":[]}.
void write_sheet(JsonWriter& json, const Sheet& sheet) {
    json.begin_object();
    json.key("name").string(sheet.name);
    json.key("tables").begin_array();
    for (const auto& table : sheet.tables) write_table(json, table);
    json.end_array();
    json.key("formulas").begin_array();
    for (const auto& formula : sheet.formulas) {
        json.begin_object();
        json.key("cell_ref").string(formula.cell_ref);
        json.key("formula").string(formula.formula);
        json.end_object();
    }
    json.end_array();
    json.key("hyperlinks").begin_array();
    for (const auto& link : sheet.hyperlinks) write_hyperlink(json, link);
    json.end_array();
    json.end_object();
}

void write_slide(JsonWriter& json, const Slide& slide) {
    json.begin_object();
    json.key("number").unsigned_integer(slide.number);
    json.key("title");
    write_optional_text(json, slide.title);
    json.key("blocks");
    write_blocks(json, slide.blocks);
    json.key("notes");
    // Null means that the slide has no notes, while notes without paragraphs give [].
    if (slide.notes) {
        write_paragraphs(json, *slide.notes);
    } else {
        json.null();
    }
    json.key("comments");
    write_comments(json, slide.comments);
    json.end_object();
}

void write_section(JsonWriter& json, const Section& section) {
    json.begin_object();
    json.key("name").string(section.name);
    json.key("blocks");
    write_blocks(json, section.blocks);
    json.key("comments");
    write_comments(json, section.comments);
    json.end_object();
}

void write_pdf(JsonWriter& json, const PdfContent& pdf) {
    json.begin_object();
    json.key("pages").begin_array();
    for (const auto& page : pdf.pages) {
        json.begin_object();
        json.key("number").unsigned_integer(page.number);
        json.key("markdown").string(page.markdown);
        json.end_object();
    }
    json.end_array();
    // This call writes the "diagnostics" key itself, so a key in front of it would put two keys in
    // a row.
    write_diagnostics_json(json, pdf.diagnostics);
    json.end_object();
}

// Calls write(json, record) for each record in order, so helpers such as write_sheet can be passed
// as they stand.
template <class Record, class Write>
void write_list(JsonWriter& json, const std::vector<Record>& records, Write write) {
    json.begin_array();
    for (const auto& record : records) write(json, record);
    json.end_array();
}

}  // namespace

// Writes a member, key and value, so an object must be open in the writer at this point.
void write_diagnostics_json(JsonWriter& json, const PdfDiagnostics& diagnostics) {
    json.key("diagnostics");
    write_diagnostics_object(json, diagnostics);
}

// Writes just the value, so it may stand at the top level, in an array or after a key.
void write_diagnostics_object(JsonWriter& json, const PdfDiagnostics& diagnostics) {
    json.begin_object();
    json.key("classification").string(pdf_classification_name(diagnostics.classification));
    // A confidence that is infinite or not a number comes out as null, because JSON has no form
    // for it.
    json.key("confidence").float32(diagnostics.confidence);
    json.key("page_count").unsigned_integer(diagnostics.page_count);
    json.key("pages_needing_ocr").begin_array();
    for (const auto page : diagnostics.pages_needing_ocr) json.unsigned_integer(page);
    json.end_array();
    json.key("has_encoding_issues").boolean(diagnostics.has_encoding_issues);
    json.end_object();
}

std::string ir_to_json(const DocumentIr& document) {
    std::string out;
    // The writer appends straight to out, so there is nothing to flush before out is returned.
    JsonWriter json(out);
    json.begin_object();
    json.key("kind").string(document_kind_name(document.kind));
    json.key("properties");
    if (document.properties) {
        write_properties(json, *document.properties);
    } else {
        json.null();
    }
    json.key("sheets");
    write_list(json, document.sheets, write_sheet);
    json.key("slides");
    write_list(json, document.slides, write_slide);
    json.key("sections");
    write_list(json, document.sections, write_section);
    // Unlike properties above, an absent pdf leaves no key behind, so readers must test for the
    // key and not for null.
    if (document.pdf) {
        json.key("pdf");
        write_pdf(json, *document.pdf);
    }
    json.end_object();
    return out;
}

}  // namespace quorvane

/*
 * Turns a DocumentIr into Docling JSON in two stages: DoclingBuilder fills a DoclingDocument in
 * memory, then write_docling_json writes it as text. export_docling picks one path by document
 * kind, and each path feeds the same builder, which appends nodes to flat lists and links them to
 * their parents. References are positions in those lists, so nodes are only appended, and a group
 * must be added before its children. The builder also keeps a running lower bound of the table
 * output, so oversized tables are refused before their cells are built; the finished text is
 * measured again.
 */
#include "markdown/docling_export.hpp"

#include "core/json_writer.hpp"
#include "core/output_budget.hpp"

#include <string_view>
#include <variant>

#include "render/docling_document.hpp"

namespace quorvane {

namespace {

// Leaves parent unset, which makes the writer omit that member for the two roots. The index 0 is
// never written, as root references carry no number.
DoclingGroupItem root_group(DoclingRef::Kind kind, DoclingContentLayer layer) {
    DoclingGroupItem group;
    group.self_ref = {kind, 0};
    group.content_layer = layer;
    group.name = "_root_";
    group.label = DoclingGroupLabel::Unspecified;
    return group;
}

// The name depends on the kind alone, not on a title or file name. The last return covers a value
// outside the enumerators.
std::string_view document_name(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::Xlsx: return "spreadsheet";
        case DocumentKind::Pptx: return "presentation";
        case DocumentKind::Docx:
        case DocumentKind::Pdf: return "document";
    }
    return "document";
}

// The plain text of a paragraph: texts and link displays (or targets, when
// the display is empty) run together.
std::string inlines_plain_text(const std::vector<Inline>& inlines) {
    std::string text;
    for (const Inline& item : inlines) {
        if (const auto* plain = std::get_if<std::string>(&item)) {
            text.append(*plain);
            continue;
        }
        // Whatever is not plain text is taken to be a link; std::get throws if the variant holds
        // some other type.
        const auto& link = std::get<Hyperlink>(item);
        text.append(link.display.empty() ? link.target : link.display);
    }
    return text;
}

// Paragraphs are joined by a line feed, and an empty one still counts: "a", "" and "b" give
// "a\n\nb". cell_json_text_bytes must follow the same joining rule, or its count no longer fits
// this text.
std::string cell_plain_text(const TableCell& cell) {
    std::string text;
    for (std::size_t i = 0; i < cell.content.size(); ++i) {
        if (i > 0) text.push_back('\n');
        text.append(inlines_plain_text(cell.content[i].inlines));
    }
    return text;
}

// The bytes a cell's text takes in JSON (quotation marks left out), counted
// without building the text.
std::uint64_t cell_json_text_bytes(const TableCell& cell) {
    // The line feeds between paragraphs, each written as "\n".
    std::uint64_t bytes = cell.content.empty() ? 0 : 2 * (cell.content.size() - 1);
    // The pieces end up inside one JSON string, so the two quotation marks counted for each piece
    // are taken off again. Paragraphs "ab" and "c" give 2 for the line feed, 2 and 1, so 5 bytes.
    for (const Paragraph& paragraph : cell.content) {
        for (const Inline& item : paragraph.inlines) {
            if (const auto* plain = std::get_if<std::string>(&item)) {
                bytes += json_string_size(*plain) - 2;
                continue;
            }
            const auto& link = std::get<Hyperlink>(item);
            bytes += json_string_size(link.display.empty() ? link.target : link.display) - 2;
        }
    }
    return bytes;
}

// The least bytes a table's cells write: their markup and their text.
std::uint64_t least_table_json_bytes(const Table& table) {
    // A lower bound: captions, references and the table's own members are left out. Passing the
    // budget here proves the output too large, while staying under it proves nothing.
    // kDoclingLeastCellBytes must therefore not exceed what write_table_cell writes around an
    // empty text, or documents that fit would be refused.
    std::uint64_t bytes = 0;
    for (const TableRow& row : table.rows) {
        for (const TableCell& cell : row) bytes += kDoclingLeastCellBytes + cell_json_text_bytes(cell);
    }
    return bytes;
}

// Builds the Docling tree of one IR.
class DoclingBuilder {
public:
    explicit DoclingBuilder(std::string_view name) {
        doc_.name = name;
        doc_.furniture = root_group(DoclingRef::Kind::Furniture, DoclingContentLayer::Furniture);
        doc_.body = root_group(DoclingRef::Kind::Body, DoclingContentLayer::Body);
    }

    DoclingDocument& document() { return doc_; }

    // The least number of bytes the JSON of the tables added so far takes,
    // and whether it already passes the output budget (no table is built
    // after that).
    std::uint64_t least_table_bytes() const { return least_table_bytes_; }
    // The sum only grows, so once this is true it stays true for the builder's life.
    bool over_budget() const { return over_output_budget(least_table_bytes_); }

    static constexpr DoclingRef body() { return {DoclingRef::Kind::Body, 0}; }
    static constexpr DoclingRef furniture() { return {DoclingRef::Kind::Furniture, 0}; }

    // A section group under `parent`, linked as its child.
    DoclingRef add_group(std::string name, DoclingRef parent) {
        DoclingGroupItem group;
        // The position is taken before the push, so the first group gets index 0 and is written as
        // "#/groups/0".
        group.self_ref = {DoclingRef::Kind::Group, doc_.groups.size()};
        group.parent = parent;
        group.name = std::move(name);
        doc_.groups.push_back(std::move(group));
        // The new group must already be in the list here. Parents are found by index and not by
        // pointer, because push_back may move the groups to new storage.
        add_child(parent, doc_.groups.back().self_ref);
        return doc_.groups.back().self_ref;
    }

    // A text item under `parent`, linked as its child.
    DoclingRef add_text(DoclingRef parent, DoclingItemLabel label, std::string text,
                        DoclingContentLayer layer = DoclingContentLayer::Body) {
        DoclingRef self{DoclingRef::Kind::Text, doc_.texts.size()};
        doc_.texts.push_back({self, parent, layer, label, std::move(text)});
        add_child(parent, self);
        return self;
    }

    // Children keep the order of the blocks. A block that is neither a paragraph nor a table adds
    // nothing.
    void add_blocks(const std::vector<Block>& blocks, DoclingRef parent) {
        for (const Block& block : blocks) {
            if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
                add_text(parent, DoclingItemLabel::Paragraph, inlines_plain_text(paragraph->inlines));
            } else if (const auto* table = std::get_if<Table>(&block)) {
                add_table(*table, parent, DoclingContentLayer::Body);
            }
        }
    }

    void add_comments(const std::vector<Comment>& comments, DoclingRef parent) {
        // Without this return, a parent with no comments would still get an empty "comments"
        // group.
        if (comments.empty()) return;
        DoclingRef group = add_group("comments", parent);
        for (const Comment& comment : comments) {
            std::string text;
            // An author "Ann" and the text "ok" give "Ann: ok"; without an author the text stands
            // alone, with no colon.
            if (!comment.author.empty()) {
                text.append(comment.author);
                text.append(": ");
            }
            text.append(comment.text);
            add_text(group, DoclingItemLabel::Footnote, std::move(text));
        }
    }

    // The caption (when there is one) comes before the table in the parent.
    // The first stored row is the Docling header row, whatever the IR headers say.
    void add_table(const Table& table, DoclingRef parent, DoclingContentLayer layer) {
        add_table_cells(table, parent, layer, [](const TableCell& cell) { return cell_plain_text(cell); });
    }

    // The same, with the cells' text moved out of the table where a cell
    // holds one piece of plain text (a sheet's cells always do), so a large
    // table's text is not held twice.
    void take_table(Table& table, DoclingRef parent, DoclingContentLayer layer) {
        add_table_cells(table, parent, layer, [](TableCell& cell) { return taken_plain_text(cell); });
    }

    // The moved string is left in an unspecified state, so a cell can be read only once this way.
    // Cells with several paragraphs, several pieces or a link are joined into a new string
    // instead, and the table keeps its own text.
    static std::string taken_plain_text(TableCell& cell) {
        if (cell.content.size() == 1 && cell.content.front().inlines.size() == 1) {
            if (auto* plain = std::get_if<std::string>(&cell.content.front().inlines.front())) return std::move(*plain);
        }
        return cell_plain_text(cell);
    }

    // AnyTable is const for add_table and mutable for take_table. The constness passes through to
    // each cell, which is what lets the second callback move text out.
    template <class AnyTable, class TextOf>
    void add_table_cells(AnyTable& table, DoclingRef parent, DoclingContentLayer layer, TextOf text_of) {
        // Measured before text_of runs, because take_table empties the cells it reads. Returning
        // here also keeps the caption of a refused table out of the document.
        least_table_bytes_ += least_table_json_bytes(table);
        if (over_budget()) return;
        DoclingTableItem item;
        item.parent = parent;
        item.content_layer = layer;
        if (table.caption) {
            // The caption becomes a child of the table's parent, and the table refers to that same
            // text item in its captions.
            item.captions.push_back(add_text(parent, DoclingItemLabel::Caption, *table.caption, layer));
        }
        // Rows may differ in length, so the cells are summed row by row; reserving the total
        // avoids regrowing a large vector.
        std::size_t cell_count = 0;
        for (const TableRow& row : table.rows) cell_count += row.size();
        item.cells.reserve(cell_count);
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            auto& row = table.rows[r];
            for (std::size_t c = 0; c < row.size(); ++c) {
                item.cells.push_back({r, c, text_of(row[c]), r == 0});
            }
        }
        item.num_rows = table.rows.size();
        // The first stored row sets the width, and the headers count only when there are no rows:
        // four headers without rows give num_rows 0 and num_cols 4.
        item.num_cols = table.rows.empty() ? table.headers.size() : table.rows.front().size();
        item.self_ref = {DoclingRef::Kind::Table, doc_.tables.size()};
        doc_.tables.push_back(std::move(item));
        add_child(parent, doc_.tables.back().self_ref);
    }

    // A number added twice keeps one entry. The size is written as zero, since no caller passes
    // one.
    void add_page(std::uint64_t number) {
        doc_.pages.insert_or_assign(std::to_string(number), DoclingPageItem{0.0, 0.0, number});
    }

private:
    std::uint64_t least_table_bytes_ = 0;

    // Only groups take children; references to other nodes change nothing.
    void add_child(DoclingRef parent, DoclingRef child) {
        switch (parent.kind) {
            case DoclingRef::Kind::Body: doc_.body.children.push_back(child); break;
            case DoclingRef::Kind::Furniture: doc_.furniture.children.push_back(child); break;
            case DoclingRef::Kind::Group:
                if (parent.index < doc_.groups.size()) doc_.groups[parent.index].children.push_back(child);
                break;
            case DoclingRef::Kind::Text:
            case DoclingRef::Kind::Table: break;
        }
    }

    DoclingDocument doc_;
};

// The sheets are taken as mutable because their tables give up their cell text here. Each sheet
// becomes one group holding its tables, then its formulas, then its links.
void add_sheets(DoclingBuilder& builder, std::vector<Sheet>& sheets) {
    for (Sheet& sheet : sheets) {
        DoclingRef group = builder.add_group(sheet.name, DoclingBuilder::body());
        for (Table& table : sheet.tables) builder.take_table(table, group, DoclingContentLayer::Body);
        for (const FormulaCell& formula : sheet.formulas) {
            // Cell "B2" with formula "SUM(A1:A3)" becomes "B2 = SUM(A1:A3)".
            builder.add_text(group, DoclingItemLabel::Text, formula.cell_ref + " = " + formula.formula);
        }
        for (const Hyperlink& link : sheet.hyperlinks) {
            // A link with neither display nor target would give an item with no text.
            if (link.display.empty() && link.target.empty()) continue;
            std::string text = link.display.empty() ? link.target : link.display + " (" + link.target + ")";
            builder.add_text(group, DoclingItemLabel::Text, std::move(text));
        }
    }
}

void add_slides(DoclingBuilder& builder, const std::vector<Slide>& slides) {
    for (const Slide& slide : slides) {
        std::string name = "Slide " + std::to_string(slide.number);
        // Slide 3 titled "Results" gives the group name "Slide 3 - Results"; without a title it is
        // "Slide 3".
        if (slide.title) name += " - " + *slide.title;
        DoclingRef group = builder.add_group(std::move(name), DoclingBuilder::body());
        builder.add_page(slide.number);
        // The title paragraph held by the blocks is exported again below.
        if (slide.title) builder.add_text(group, DoclingItemLabel::Title, *slide.title);
        builder.add_blocks(slide.blocks, group);
        if (slide.notes) {
            // Each note paragraph becomes its own text item, after the slide's blocks and before
            // its comments.
            for (const Paragraph& note : *slide.notes) {
                builder.add_text(group, DoclingItemLabel::Text, inlines_plain_text(note.inlines));
            }
        }
        builder.add_comments(slide.comments, group);
    }
}

// Header and footer parts go to the furniture as page headers and footers;
// their comments are not exported.
void add_furniture_section(DoclingBuilder& builder, const Section& section, DoclingItemLabel label) {
    for (const Block& block : section.blocks) {
        if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            builder.add_text(DoclingBuilder::furniture(), label, inlines_plain_text(paragraph->inlines),
                             DoclingContentLayer::Furniture);
        } else if (const auto* table = std::get_if<Table>(&block)) {
            builder.add_table(*table, DoclingBuilder::furniture(), DoclingContentLayer::Furniture);
        }
    }
}

void add_sections(DoclingBuilder& builder, const std::vector<Section>& sections) {
    for (const Section& section : sections) {
        std::string_view name = section.name;
        // Only the exact name "body" puts content straight under the body root. Headers and
        // footers match by prefix, so "header1" and "header2" both go to the furniture. Other
        // names get a group of their own, "body2" among them.
        if (name == "body") {
            builder.add_blocks(section.blocks, DoclingBuilder::body());
            builder.add_comments(section.comments, DoclingBuilder::body());
        } else if (name.starts_with("header")) {
            add_furniture_section(builder, section, DoclingItemLabel::PageHeader);
        } else if (name.starts_with("footer")) {
            add_furniture_section(builder, section, DoclingItemLabel::PageFooter);
        } else {
            DoclingRef group = builder.add_group(section.name, DoclingBuilder::body());
            builder.add_blocks(section.blocks, group);
            builder.add_comments(section.comments, group);
        }
    }
}

void add_pages(DoclingBuilder& builder, const std::optional<PdfContent>& pdf) {
    // Without PDF content the document is still exported, with no pages and no texts.
    if (!pdf) return;
    for (const PdfPage& page : pdf->pages) {
        builder.add_page(page.number);
        // A page's markdown is kept whole as one text item, with its marks. An empty page still
        // has its page entry.
        if (!page.markdown.empty()) builder.add_text(DoclingBuilder::body(), DoclingItemLabel::Text, page.markdown);
    }
}

}  // namespace

// Takes the document by value because the sheet path moves text out of it. Failure is returned as
// a message, not thrown.
std::expected<std::string, std::string> export_docling(DocumentIr document) {
    DoclingBuilder builder(document_name(document.kind));
    switch (document.kind) {
        case DocumentKind::Xlsx: add_sheets(builder, document.sheets); break;
        case DocumentKind::Pptx: add_slides(builder, document.slides); break;
        case DocumentKind::Docx: add_sections(builder, document.sections); break;
        case DocumentKind::Pdf: add_pages(builder, document.pdf); break;
    }
    // Has to come before writing: once over budget, the builder has skipped tables and holds an
    // incomplete document.
    if (builder.over_budget()) return std::unexpected(output_too_large_text(builder.least_table_bytes()));
    std::string out;
    write_docling_json(out, builder.document());
    // The earlier bound counts table cells alone, so long paragraphs or many small items are
    // caught only here.
    if (over_output_budget(out.size())) return std::unexpected(output_too_large_text(out.size()));
    return out;
}

}  // namespace quorvane

#pragma once
// The walk over one story part (body, header, footer, footnotes, endnotes):
// paragraphs of text and hyperlink inlines, tables, hyperlinks from elements
// and from simple and complex fields, and comment anchors.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/copy_budget.hpp"
#include "extract/docx_parts.hpp"

namespace quorvane::docx {

enum class HyperlinkSource : std::uint8_t { Element, SimpleField, ComplexField };

struct HyperlinkInProgress {
    std::string target;
    std::string display;
    std::optional<std::string> rel_id;
    HyperlinkSource source = HyperlinkSource::Element;
};

struct TableInProgress {
    std::vector<TableRow> rows;
    std::optional<TableRow> row;                 // the open row
    std::optional<std::vector<Paragraph>> cell;  // the open cell
    std::uint64_t widest_row = 0;                // most cells in a finished row
    std::uint64_t cells = 0;                     // cells collected so far
    // Grid columns: the open cell's span, and the open row's leading and
    // trailing columns without a cell. The first value given counts (a
    // tracked change of the properties comes after it with the old value).
    std::optional<std::uint64_t> cell_span;
    bool grid_before_read = false;
    std::optional<std::uint64_t> grid_after;
};

class DocxBodyParser {
public:
    DocxBodyParser(const HyperlinkTargets& targets, const CommentMap& comment_map, CopyBudget& budget);

    // Feeds one event of the part; a failure ends the walk.
    std::expected<void, PackageError> on_event(const xml::Event& event);
    // At the end of input: closes what is open and hands over the section's content.
    std::expected<StoryContent, PackageError> finish();

private:
    enum class Element : std::uint8_t {
        Other, P, T, Break, Tab, Tbl, Tr, Tc, Hyperlink, FldSimple, InstrText, FldChar,
        CommentReference, CommentRangeStart, NoBreakHyphen, Symbol, GridSpan, GridBefore, GridAfter,
    };
    static Element classify(std::string_view local_name);

    void on_start(Element element, const xml::Event& tag);
    void on_end(Element element);
    std::expected<void, PackageError> on_text(std::string_view raw);
    void on_cdata(std::string_view text);
    void append_symbol(const xml::Event& tag);

    void start_paragraph();
    void end_paragraph();
    void start_table();
    void end_table();
    void start_row();
    void end_row();
    void start_cell();
    void grid_columns(Element element, const xml::Event& tag);
    void add_empty_cells(std::uint64_t count);
    void field_character(const xml::Event& tag);
    void comment_anchor(const xml::Event& tag, bool with_marker);

    void finish_docx_paragraph();
    void finish_docx_cell();
    void finish_docx_table();
    void start_docx_hyperlink(std::string target, std::optional<std::string> rel_id,
                              HyperlinkSource source);
    void finish_docx_hyperlink();
    void start_relationship_hyperlink(const xml::Event& tag);
    void start_simple_field_hyperlink(const xml::Event& tag);
    void append_docx_text(std::string_view text);

    bool in_outer_table() const { return table_.has_value() && nested_tables_ == 0; }
    void fail(PackageError error);

    StoryContent content_;
    std::unordered_set<std::string> seen_comment_ids_;
    std::optional<Paragraph> paragraph_;
    std::optional<TableInProgress> table_;
    std::optional<HyperlinkInProgress> hyperlink_;
    bool in_text_ = false;
    bool in_instruction_ = false;
    std::string instruction_;
    std::optional<std::string> pending_field_target_;
    const HyperlinkTargets& targets_;
    const CommentMap& comment_map_;
    CopyBudget& budget_;

    // Tables inside the cell of the table in progress: their paragraphs go
    // into that cell, their rows and cells are not separate.
    std::uint64_t nested_tables_ = 0;
    // Open `p` elements: a paragraph inside a paragraph (a text box) splits
    // it, and the outer paragraph goes on after the inner one ends.
    std::uint64_t open_paragraphs_ = 0;
    bool continuation_ = false;  // the open paragraph continues an outer one
    std::string scratch_;        // unescaped character data
    std::optional<PackageError> failure_;
};

}  // namespace quorvane::docx

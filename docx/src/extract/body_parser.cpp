/*
 * Turns the XML events of one story part into paragraph and table blocks plus the comments
 * anchored in them. parse_docx_body feeds tokenizer events to on_event, which classifies tags and
 * passes them to on_start and on_end, and text to on_text or on_cdata. One paragraph, one
 * hyperlink and one outer table at most are in progress; a finished link moves into its paragraph,
 * a paragraph into the open table's cell or the block list, and a table into the block list.
 * Helpers park an error in failure_ until the event ends. finish comes last and gives up the
 * content.
 */
#include "extract/body_parser.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "core/limits.hpp"

namespace quorvane::docx {
namespace {

std::string table_too_large(std::uint64_t cells) {
    return "table too large: " + std::to_string(cells) + " cells";
}

}  // namespace

DocxBodyParser::DocxBodyParser(const HyperlinkTargets& targets, const CommentMap& comment_map,
                               CopyBudget& budget)
    : targets_(targets), comment_map_(comment_map), budget_(budget) {}

DocxBodyParser::Element DocxBodyParser::classify(std::string_view local_name) {
    // The array size must match the number of rows: with too few, the spare entries would hold an
    // empty name and a default element.
    static constexpr std::array<std::pair<std::string_view, Element>, 19> kElements{{
        {"p", Element::P},
        {"t", Element::T},
        {"br", Element::Break},
        {"cr", Element::Break},
        {"tab", Element::Tab},
        {"tbl", Element::Tbl},
        {"tr", Element::Tr},
        {"tc", Element::Tc},
        {"hyperlink", Element::Hyperlink},
        {"fldSimple", Element::FldSimple},
        {"instrText", Element::InstrText},
        {"fldChar", Element::FldChar},
        {"commentReference", Element::CommentReference},
        {"commentRangeStart", Element::CommentRangeStart},
        {"noBreakHyphen", Element::NoBreakHyphen},
        {"sym", Element::Symbol},
        {"gridSpan", Element::GridSpan},
        {"gridBefore", Element::GridBefore},
        {"gridAfter", Element::GridAfter},
    }};
    for (const auto& [name, element] : kElements)
        if (name == local_name) return element;
    return Element::Other;
}

// Keeps the first error only. The caller carries on after this, and the error goes out when
// on_event, on_text or finish returns.
void DocxBodyParser::fail(PackageError error) {
    if (!failure_) failure_ = std::move(error);
}

std::expected<void, PackageError> DocxBodyParser::on_event(const xml::Event& event) {
    switch (event.kind) {
        case xml::EventKind::StartTag: {
            Element element = classify(element_name(event));
            // Only the tag itself is skipped; the elements inside it still arrive as events of
            // their own, so a paragraph in an unknown wrapper is read.
            if (element == Element::Other) break;
            on_start(element, event);
            // An empty element is its start followed by its end, except where
            // the end would undo what an empty element never opened.
            if (event.self_closing && element != Element::T && element != Element::InstrText)
                on_end(element);
            break;
        }
        case xml::EventKind::EndTag: {
            Element element = classify(element_name(event));
            if (element != Element::Other) on_end(element);
            break;
        }
        case xml::EventKind::Text:
            // Text outside a text or instruction element, such as the white space between tags, is
            // dropped here.
            if (in_instruction_ || in_text_) return on_text(event.text);
            break;
        case xml::EventKind::CData: on_cdata(event.text); break;
        case xml::EventKind::EndOfInput: break;
    }
    if (failure_) return std::unexpected(std::move(*failure_));
    return {};
}

// A CDATA section is character data written without escapes: inside a text
// or instruction element it is text like any other.
void DocxBodyParser::on_cdata(std::string_view text) {
    if (in_instruction_) instruction_ += text;
    else if (in_text_ && !text.empty() && paragraph_) append_docx_text(text);
}

// A symbol run names its character in hexadecimal (`w:char="F0E0"`). Values
// that are not a valid character are skipped.
void DocxBodyParser::append_symbol(const xml::Event& tag) {
    if (!paragraph_) return;
    std::optional<std::string> code = xml::attribute_by_local_name(tag, "char");
    // Six hexadecimal digits cover the largest code point, 10FFFF, and keep the sum below far from
    // overflow.
    if (!code || code->empty() || code->size() > 6) return;
    char32_t value = 0;
    for (char c : *code) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return;
        // F0E0 builds up as 15, 240, 3854 and 61664, which is 0xF0E0.
        value = value * 16 + static_cast<char32_t>(digit);
    }
    // Refuses control characters, values beyond Unicode and the surrogate range, which UTF-8
    // cannot carry.
    if (value < 0x20 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return;
    std::string encoded;
    append_utf8(encoded, value);
    append_docx_text(encoded);
}

std::expected<void, PackageError> DocxBodyParser::on_text(std::string_view raw) {
    std::string_view text = raw;
    // Text without escapes is used in place; otherwise the decoded copy goes to scratch_, whose
    // storage is reused. Both branches below copy the text out before scratch_ is cleared again.
    if (xml::needs_unescape(raw)) {
        scratch_.clear();
        if (auto ok = xml::append_unescaped(raw, scratch_); !ok) return std::unexpected(xml_error(ok.error()));
        text = scratch_;
    }
    if (in_instruction_) instruction_ += text;
    else if (!text.empty() && paragraph_) append_docx_text(text);
    if (failure_) return std::unexpected(std::move(*failure_));
    return {};
}

void DocxBodyParser::on_start(Element element, const xml::Event& tag) {
    switch (element) {
        case Element::P: start_paragraph(); break;
        case Element::T:
            // on_event sends no end for an empty text element, so setting the flag for one would
            // leave it on and let in text that belongs to no run.
            if (!tag.self_closing) in_text_ = true;
            break;
        case Element::Break:
            if (paragraph_) append_docx_text("\n");
            break;
        case Element::Tab:
            if (paragraph_) append_docx_text("\t");
            break;
        // A non-breaking hyphen is a run element, not a character of `w:t`;
        // it reads as the hyphen it shows.
        case Element::NoBreakHyphen:
            if (paragraph_) append_docx_text("-");
            break;
        case Element::Symbol: append_symbol(tag); break;
        case Element::Tbl: start_table(); break;
        case Element::Tr: start_row(); break;
        case Element::Tc: start_cell(); break;
        case Element::Hyperlink: start_relationship_hyperlink(tag); break;
        case Element::FldSimple: start_simple_field_hyperlink(tag); break;
        case Element::InstrText:
            if (!tag.self_closing) {
                in_instruction_ = true;
                instruction_.clear();
            }
            break;
        case Element::FldChar: field_character(tag); break;
        case Element::CommentReference: comment_anchor(tag, true); break;
        case Element::CommentRangeStart: comment_anchor(tag, false); break;
        case Element::GridSpan:
        case Element::GridBefore:
        case Element::GridAfter: grid_columns(element, tag); break;
        case Element::Other: break;
    }
}

void DocxBodyParser::on_end(Element element) {
    switch (element) {
        case Element::P: end_paragraph(); break;
        case Element::T: in_text_ = false; break;
        case Element::Tbl: end_table(); break;
        case Element::Tr: end_row(); break;
        case Element::Tc:
            if (in_outer_table()) finish_docx_cell();
            break;
        case Element::Hyperlink:
            // An end tag closes only a link opened by its own kind of element, because a field
            // inside the hyperlink may have replaced the link in progress.
            if (hyperlink_ && hyperlink_->source == HyperlinkSource::Element) finish_docx_hyperlink();
            break;
        case Element::FldSimple:
            if (hyperlink_ && hyperlink_->source == HyperlinkSource::SimpleField) finish_docx_hyperlink();
            break;
        case Element::InstrText:
            in_instruction_ = false;
            // An instruction that is no hyperlink leaves the pending target alone. The target
            // waits for the field's "separate" mark, where its visible text starts.
            if (auto target = parse_hyperlink_instruction(instruction_)) pending_field_target_ = std::move(target);
            instruction_.clear();
            break;
        case Element::Break:
        case Element::Tab:
        case Element::FldChar:
        case Element::CommentReference:
        case Element::CommentRangeStart:
        case Element::NoBreakHyphen:
        case Element::Symbol:
        case Element::GridSpan:
        case Element::GridBefore:
        case Element::GridAfter:
        case Element::Other: break;
    }
}

// --- paragraphs --------------------------------------------------------------

void DocxBodyParser::start_paragraph() {
    // A paragraph may start inside another one, as in a text box. The outer text so far is closed
    // first: "A", a box with "B", then "C" become three paragraphs in that order.
    finish_docx_paragraph();
    paragraph_.emplace();
    continuation_ = false;
    ++open_paragraphs_;
}

void DocxBodyParser::end_paragraph() {
    if (open_paragraphs_ > 0) --open_paragraphs_;
    finish_docx_paragraph();
    // Back inside an outer paragraph (after a text box): its later runs form
    // a paragraph of their own instead of being dropped.
    if (open_paragraphs_ > 0) {
        // continuation_ marks a paragraph that no tag opened, so that finish_docx_paragraph can
        // drop it if no more runs follow.
        paragraph_.emplace();
        continuation_ = true;
    }
}

void DocxBodyParser::finish_docx_paragraph() {
    // Must come first: the link is added to paragraph_, and once that is reset the link would be
    // lost.
    finish_docx_hyperlink();
    if (!paragraph_) return;
    Paragraph paragraph = std::move(*paragraph_);
    paragraph_.reset();
    bool was_continuation = std::exchange(continuation_, false);
    if (was_continuation && paragraph.inlines.empty()) return;
    if (!table_) {
        // Empty paragraphs are dropped outside tables, while in a cell they are kept.
        if (!paragraph.inlines.empty()) content_.blocks.emplace_back(std::move(paragraph));
        return;
    }
    if (!table_->cell) {
        // Text placed straight in a table or row gets a row and cell of its own here, so it is not
        // lost.
        if (!table_->row) table_->row.emplace();
        table_->cell.emplace();
    }
    table_->cell->push_back(std::move(paragraph));
}

// Text goes to the open link's display if there is one. Otherwise it joins a string at the end of
// the paragraph, so runs "He" and "llo" give one inline, "Hello"; after a link a new string
// starts.
void DocxBodyParser::append_docx_text(std::string_view text) {
    if (text.empty()) return;
    if (hyperlink_) {
        hyperlink_->display += text;
        return;
    }
    if (!paragraph_) return;
    auto& inlines = paragraph_->inlines;
    if (!inlines.empty()) {
        if (auto* last = std::get_if<std::string>(&inlines.back())) {
            *last += text;
            return;
        }
    }
    inlines.emplace_back(std::string(text));
}

// --- tables ------------------------------------------------------------------

void DocxBodyParser::start_table() {
    // Must run before table_ is set, or the text ahead of the table would land in the table's
    // first cell.
    finish_docx_paragraph();
    // A table inside the table in progress keeps the outer table: its text
    // goes into the cell that holds it.
    if (table_) {
        // Counting the depth pairs inner ends with inner starts: two levels of nesting go 1, 2, 1,
        // 0, and the next end finishes the outer table.
        ++nested_tables_;
        return;
    }
    table_.emplace();
}

void DocxBodyParser::end_table() {
    if (nested_tables_ > 0) {
        --nested_tables_;
        return;
    }
    finish_docx_table();
}

void DocxBodyParser::start_row() {
    if (!in_outer_table()) return;
    finish_docx_cell();
    table_->row.emplace();
    table_->grid_before_read = false;
    table_->grid_after.reset();
}

void DocxBodyParser::end_row() {
    if (!in_outer_table()) return;
    finish_docx_cell();
    if (!table_->row) return;
    // The trailing grid columns can be added only now, after the row's last cell.
    add_empty_cells(std::exchange(table_->grid_after, std::nullopt).value_or(0));
    TableInProgress& table = *table_;
    table.widest_row = std::max<std::uint64_t>(table.widest_row, table.row->size());
    table.rows.push_back(std::move(*table.row));
    table.row.reset();
    // Rows are padded to the widest row later: refuse early what would grow
    // past the cell budget.
    std::uint64_t padded = table.rows.size() * std::max<std::uint64_t>(table.widest_row, 1);
    // The cell count alone would miss this: one row of 1,000 cells and 999 rows of one cell hold
    // 1,999 cells, but pad to 1,000,000.
    if (padded > limits::table_cells) fail(PackageError::xml(table_too_large(padded)));
}

void DocxBodyParser::start_cell() {
    if (!in_outer_table()) return;
    if (!table_->row) table_->row.emplace();
    table_->cell.emplace();
    table_->cell_span.reset();
}

namespace {

// The count of grid columns an element's `w:val` gives, at most the span
// limit; none when the value is missing or no decimal number.
std::optional<std::uint64_t> grid_count(const xml::Event& tag) {
    const std::optional<std::string> value = xml::attribute_by_local_name(tag, "val");
    if (!value || value->empty()) return std::nullopt;
    std::uint64_t count = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') return std::nullopt;
        // Capping after each digit keeps a long number from overflowing, while a later character
        // that is no digit still makes the whole value invalid.
        count = std::min<std::uint64_t>(count * 10 + static_cast<std::uint64_t>(c - '0'), limits::docx_grid_span);
    }
    return count;
}

}  // namespace

// A cell keeps the grid columns it covers, so that later cells stay under
// their columns: a cell spanning n columns is followed by n - 1 empty cells,
// and a row's leading and trailing grid columns without a cell (`gridBefore`,
// `gridAfter` of its properties) are empty cells too.
void DocxBodyParser::grid_columns(Element element, const xml::Event& tag) {
    // A row with gridBefore 1, a cell spanning 2, a plain cell and gridAfter 1 ends up with 1 + 2
    // + 1 + 1 = 5 cells.
    if (!in_outer_table() || !table_->row) return;
    TableInProgress& table = *table_;
    if (element == Element::GridSpan) {
        // The first span in a cell counts and later ones are ignored; a missing or malformed value
        // means one column.
        if (table.cell && !table.cell_span) table.cell_span = grid_count(tag).value_or(1);
    } else if (element == Element::GridBefore) {
        // Only before the row's first cell: the row's properties come first.
        if (table.grid_before_read || !table.row->empty() || table.cell) return;
        table.grid_before_read = true;
        add_empty_cells(grid_count(tag).value_or(0));
    } else if (!table.grid_after) {
        // Held until end_row, because the row's properties are read before its cells.
        table.grid_after = grid_count(tag).value_or(0);
    }
}

void DocxBodyParser::add_empty_cells(std::uint64_t count) {
    if (count == 0 || !table_ || !table_->row) return;
    table_->cells += count;
    // Checked before the insert, so a file asking for too many columns is refused before memory is
    // spent on them. The count runs over the whole table, not one row.
    if (table_->cells > limits::table_cells) {
        fail(PackageError::xml(table_too_large(table_->cells)));
        return;
    }
    table_->row->insert(table_->row->end(), count, empty_table_cell());
}

// Takes only paragraphs already moved into the cell, so an open paragraph must be finished before
// this call.
void DocxBodyParser::finish_docx_cell() {
    if (!table_ || !table_->cell) return;
    std::vector<Paragraph> paragraphs = std::move(*table_->cell);
    table_->cell.reset();
    if (!table_->row) return;
    if (paragraphs.empty()) table_->row->push_back(empty_table_cell());
    else table_->row->push_back(TableCell{std::move(paragraphs)});
    // Counts the cell itself, and add_empty_cells counts the rest: a span of 3 adds 1 here and 2
    // below.
    if (++table_->cells > limits::table_cells) fail(PackageError::xml(table_too_large(table_->cells)));
    const std::uint64_t span = std::exchange(table_->cell_span, std::nullopt).value_or(1);
    if (span > 1) add_empty_cells(span - 1);
}

void DocxBodyParser::finish_docx_table() {
    if (!table_) return;
    finish_docx_cell();
    TableInProgress table = std::move(*table_);
    table_.reset();
    nested_tables_ = 0;
    // Takes in a row that had no end tag of its own, such as one made for loose text.
    if (table.row) table.rows.push_back(std::move(*table.row));
    // Rows that hold no cell at all get one more row of one empty cell.
    bool any_cell = std::any_of(table.rows.begin(), table.rows.end(),
                                [](const TableRow& row) { return !row.empty(); });
    if (!any_cell) table.rows.push_back(TableRow{empty_table_cell()});
    // Measured again over all rows, since a row added just above did not go through the check in
    // end_row.
    std::uint64_t padded = padded_cell_count(table.rows);
    if (padded > limits::table_cells) {
        fail(PackageError::xml(table_too_large(padded)));
        return;
    }
    content_.blocks.emplace_back(table_with_synthetic_headers(std::move(table.rows)));
}

// --- hyperlinks and fields ---------------------------------------------------

void DocxBodyParser::start_docx_hyperlink(std::string target, std::optional<std::string> rel_id,
                                          HyperlinkSource source) {
    // Links do not nest: a new one closes the one before, and what follows the inner link in the
    // outer element becomes plain text.
    finish_docx_hyperlink();
    hyperlink_ = HyperlinkInProgress{std::move(target), {}, std::move(rel_id), source};
}

void DocxBodyParser::finish_docx_hyperlink() {
    if (!hyperlink_) return;
    HyperlinkInProgress link = std::move(*hyperlink_);
    hyperlink_.reset();
    if (!paragraph_) return;
    // A link with a target is kept even when its display is empty; without a target only the
    // display text survives.
    if (!link.target.empty()) {
        paragraph_->inlines.emplace_back(
            Hyperlink{std::move(link.display), std::move(link.target), std::move(link.rel_id)});
    } else if (!link.display.empty()) {
        // Never merged into the text before it.
        paragraph_->inlines.emplace_back(std::move(link.display));
    }
}

void DocxBodyParser::start_relationship_hyperlink(const xml::Event& tag) {
    std::optional<std::string> id = xml::attribute_by_local_name(tag, "id");
    std::string target;
    if (id) {
        if (auto found = targets_.find(*id); found != targets_.end()) {
            target = found->second;
            // The target is copied for each link that uses it, so the budget is charged each time:
            // 1,000 links to one 2,000-byte target cost 2,000,000 bytes.
            if (!budget_.take(target.size())) fail(PackageError::xml(CopyBudget::exceeded_message()));
        }
    }
    // An unknown or absent id still opens a link, with an empty target, so its text is collected
    // and later added as plain text.
    start_docx_hyperlink(std::move(target), std::move(id), HyperlinkSource::Element);
}

void DocxBodyParser::start_simple_field_hyperlink(const xml::Event& tag) {
    std::optional<std::string> instruction = xml::attribute_by_local_name(tag, "instr");
    // A field that is no hyperlink opens nothing, and the runs inside it are read as ordinary
    // text.
    if (!instruction) return;
    if (auto target = parse_hyperlink_instruction(*instruction))
        start_docx_hyperlink(std::move(*target), std::nullopt, HyperlinkSource::SimpleField);
}

void DocxBodyParser::field_character(const xml::Event& tag) {
    std::optional<std::string> type = xml::attribute_by_local_name(tag, "fldCharType");
    if (!type) return;
    if (*type == "separate") {
        // Taking the target out keeps it from leaking into the next field. Runs from here to the
        // "end" mark become the link's display.
        std::optional<std::string> target = std::exchange(pending_field_target_, std::nullopt);
        if (target) start_docx_hyperlink(std::move(*target), std::nullopt, HyperlinkSource::ComplexField);
    } else if (*type == "end") {
        if (hyperlink_ && hyperlink_->source == HyperlinkSource::ComplexField) finish_docx_hyperlink();
    }
}

// --- comments ----------------------------------------------------------------

void DocxBodyParser::comment_anchor(const xml::Event& tag, bool with_marker) {
    // A range start and a reference may name the same comment. Whichever comes first records it,
    // and only the reference writes a marker, so a comment with id 3 is listed once and shows as
    // [^3].
    std::optional<std::string> id = xml::attribute_by_local_name(tag, "id");
    if (!id) return;
    auto found = comment_map_.find(*id);
    if (found == comment_map_.end()) return;
    const Comment& comment = found->second;
    if (seen_comment_ids_.insert(*id).second) {
        if (!budget_.take(comment.id.size() + comment.author.size() + comment.text.size()))
            fail(PackageError::xml(CopyBudget::exceeded_message()));
        content_.comments.push_back(comment);
    }
    if (!with_marker) return;
    // Closes the link so that the marker goes into the paragraph and not the link's display; link
    // text after the marker becomes plain text.
    finish_docx_hyperlink();
    std::string marker = "[^";
    marker += comment.id;
    marker += ']';
    append_docx_text(marker);
}

std::expected<StoryContent, PackageError> DocxBodyParser::finish() {
    open_paragraphs_ = 0;
    // The paragraph goes before the table, because it may still belong in the table's open cell.
    finish_docx_paragraph();
    finish_docx_table();
    if (failure_) return std::unexpected(std::move(*failure_));
    return std::move(content_);
}

std::expected<StoryContent, PackageError> parse_docx_body(std::string_view part_text,
                                                          const HyperlinkTargets& targets,
                                                          const CommentMap& comment_map,
                                                          CopyBudget& budget) {
    xml::Tokenizer tokens(part_text);
    DocxBodyParser parser(targets, comment_map, budget);
    for (;;) {
        auto event = tokens.next();
        // A tokenizer error drops everything parsed so far, as does an error from on_event below.
        if (!event) return std::unexpected(xml_error(event.error()));
        if (event->kind == xml::EventKind::EndOfInput) return parser.finish();
        if (auto ok = parser.on_event(*event); !ok) return std::unexpected(std::move(ok.error()));
    }
}

}  // namespace quorvane::docx

// One forward pass over a slide or notes slide part. Every element is visited
// wherever it stands, so shapes inside groups, graphic frames and every branch
// of a markup-compatibility block are read; the walk keeps flags and counters,
// never a stack of the input's depth.
#include <algorithm>
#include <array>
#include <utility>

#include "core/limits.hpp"
#include "extract/pptx_parts.hpp"
#include "core/unicode_text.hpp"

namespace quorvane::pptx {
namespace {

// The elements the walk reacts to. They are told apart by local name alone, so the namespace
// prefix plays no part.
enum class Element : std::uint8_t { Other, T, R, P, Br, Ph, Sp, Tbl, Tr, Tc, HlinkClick };

Element classify(std::string_view local_name) {
    static constexpr std::array<std::pair<std::string_view, Element>, 10> kElements{{
        {"t", Element::T},
        {"r", Element::R},
        {"p", Element::P},
        {"br", Element::Br},
        {"ph", Element::Ph},
        {"sp", Element::Sp},
        {"tbl", Element::Tbl},
        {"tr", Element::Tr},
        {"tc", Element::Tc},
        {"hlinkClick", Element::HlinkClick},
    }};
    for (const auto& [name, element] : kElements)
        if (name == local_name) return element;
    return Element::Other;
}

// A link counts as blank only when both its display text and its target are, so a link without
// text still keeps its paragraph.
bool inline_is_blank(const Inline& item) {
    if (const auto* text = std::get_if<std::string>(&item)) return is_unicode_blank(*text);
    const auto& link = std::get<Hyperlink>(item);
    return is_unicode_blank(link.display) && is_unicode_blank(link.target);
}

std::string table_too_large(std::uint64_t cells) {
    return "table too large: " + std::to_string(cells) + " cells";
}

// Builds the blocks of one part from its events. Text gathers in a run, runs in a paragraph, and a
// finished paragraph goes to the open cell or straight to the result; cells gather in rows and
// rows in a table. Feed each event to on_event in document order, stop at the first error, and
// call finish once at the end, as it moves the result out.
class DrawingWalk {
public:
    DrawingWalk(const TargetMap& targets, bool want_title, bool keep_tables, CopyBudget& budget)
        : targets_(targets), want_title_(want_title), keep_tables_(keep_tables), budget_(budget) {}

    std::expected<void, PackageError> on_event(const xml::Event& event);
    std::expected<WalkResult, PackageError> finish();

private:
    void on_start(Element element, const xml::Event& tag);
    void on_end(Element element);
    void on_text(std::string_view text);
    void finish_run();
    void finish_paragraph();
    void finish_row();
    void finish_cell();
    void build_table();
    void fail(std::string message) {
        // The first failure is kept. Handlers return nothing, so on_event reports it once the
        // handler is done.
        if (!failure_) failure_ = PackageError::xml(std::move(message));
    }

    const TargetMap& targets_;
    bool want_title_;
    bool keep_tables_;
    CopyBudget& budget_;

    bool in_text_ = false;
    bool in_run_ = false;
    bool in_table_ = false;
    bool in_row_ = false;
    bool in_cell_ = false;
    bool in_title_shape_ = false;
    // Number of open shapes. A nested shape neither resets nor ends the title state of the
    // outermost one.
    std::uint64_t shape_depth_ = 0;

    // Set while a paragraph is open; an empty list and no paragraph are different states.
    std::optional<std::vector<Inline>> paragraph_;
    std::string run_text_;
    // The relationship id of the run's link, looked up in `targets_` only when the run ends.
    std::optional<std::string> run_link_;

    std::vector<TableRow> rows_;
    TableRow row_;
    std::vector<Paragraph> cell_;
    // Cells in the longest finished row of the current table; the table's padded size is estimated
    // from it.
    std::uint64_t widest_row_ = 0;
    std::uint64_t cells_ = 0;

    WalkResult result_;
    std::string scratch_;
    std::optional<PackageError> failure_;
};

std::expected<void, PackageError> DrawingWalk::on_event(const xml::Event& event) {
    switch (event.kind) {
        case xml::EventKind::StartTag: {
            Element element = classify(event.local_name());
            if (element == Element::Other) break;
            on_start(element, event);
            // A self-closing element goes through the end handler as well, so an empty cell
            // element still adds a cell to its row.
            if (event.self_closing) on_end(element);
            break;
        }
        case xml::EventKind::EndTag: {
            Element element = classify(event.local_name());
            if (element != Element::Other) on_end(element);
            break;
        }
        case xml::EventKind::Text:
            if (!in_text_) break;
            // Text without references is passed on directly; only the rest is decoded, into a
            // buffer reused between events.
            if (xml::needs_unescape(event.text)) {
                scratch_.clear();
                if (auto ok = xml::append_unescaped(event.text, scratch_); !ok)
                    return std::unexpected(xml_error(ok.error()));
                on_text(scratch_);
            } else {
                on_text(event.text);
            }
            break;
        case xml::EventKind::CData:
            if (in_text_) on_text(event.text);
            break;
        case xml::EventKind::EndOfInput: break;
    }
    if (failure_) return std::unexpected(std::move(*failure_));
    return {};
}

void DrawingWalk::on_text(std::string_view text) {
    if (in_run_) run_text_ += text;
    else if (paragraph_) paragraph_->emplace_back(std::string(text));
}

void DrawingWalk::on_start(Element element, const xml::Event& tag) {
    switch (element) {
        case Element::T: in_text_ = !tag.self_closing; break;
        case Element::R:
            in_run_ = true;
            run_text_.clear();
            run_link_.reset();
            break;
        case Element::P: paragraph_.emplace(); break;
        case Element::Br:
            if (!paragraph_) break;
            // The break joins the open run's text, so it stays in order with the text around it
            // and inside the run's link if there is one.
            if (in_run_) run_text_ += '\n';
            else paragraph_->emplace_back(std::string("\n"));
            break;
        case Element::Ph:
            // A placeholder outside a shape cannot mark a title.
            if (shape_depth_ > 0) {
                auto type = xml::attribute_by_local_name(tag, "type");
                if (type && (*type == "title" || *type == "ctrTitle")) in_title_shape_ = true;
            }
            break;
        case Element::Sp:
            if (shape_depth_++ == 0) in_title_shape_ = false;
            break;
        case Element::Tbl:
            // With tables not kept, `in_table_` is never set, and paragraphs inside cells become
            // ordinary blocks.
            if (!keep_tables_) break;
            in_table_ = true;
            rows_.clear();
            widest_row_ = 0;
            cells_ = 0;
            break;
        case Element::Tr:
            if (!keep_tables_ || !in_table_) break;
            in_row_ = true;
            row_.clear();
            break;
        case Element::Tc:
            if (!keep_tables_ || !in_table_) break;
            in_cell_ = true;
            cell_.clear();
            break;
        case Element::HlinkClick:
            if (!in_run_) break;
            if (auto id = relationship_id_attribute(tag)) run_link_ = std::move(id);
            break;
        case Element::Other: break;
    }
}

void DrawingWalk::on_end(Element element) {
    switch (element) {
        case Element::T: in_text_ = false; break;
        case Element::R:
            if (paragraph_) finish_run();
            in_run_ = false;
            break;
        case Element::P: finish_paragraph(); break;
        case Element::Sp:
            // The test for zero comes first because the counter is unsigned: a stray end tag would
            // otherwise wrap it round.
            if (shape_depth_ > 0 && --shape_depth_ == 0) in_title_shape_ = false;
            break;
        case Element::Tr:
            if (keep_tables_ && in_table_ && in_row_) finish_row();
            break;
        case Element::Tc:
            if (keep_tables_ && in_table_ && in_cell_) finish_cell();
            break;
        case Element::Tbl:
            if (keep_tables_ && in_table_) build_table();
            break;
        case Element::Br:
        case Element::Ph:
        case Element::HlinkClick:
        case Element::Other: break;
    }
}

void DrawingWalk::finish_run() {
    // A run with neither text nor link adds no inline. One with a link and no text goes on, since
    // the link alone may matter.
    if (run_text_.empty() && !run_link_) return;
    std::string text = std::exchange(run_text_, std::string());
    std::optional<std::string> link = std::exchange(run_link_, std::nullopt);
    if (link) {
        if (auto found = targets_.find(*link); found != targets_.end()) {
            // Each link holds its own copy of the target, so the budget is charged per use: three
            // links to a 40-byte target take 120 bytes.
            if (!budget_.take(found->second.size())) fail(CopyBudget::exceeded_message());
            paragraph_->emplace_back(Hyperlink{std::move(text), found->second, std::move(link)});
            return;
        }
    }
    // A run whose id has no known target keeps its text as plain text.
    paragraph_->emplace_back(std::move(text));
}

void DrawingWalk::finish_paragraph() {
    if (!paragraph_) return;
    // A run still open here is closed first, so its text is not lost with the paragraph.
    if (in_run_) {
        finish_run();
        in_run_ = false;
    }
    std::vector<Inline> inlines = std::move(*paragraph_);
    paragraph_.reset();
    // This also drops a paragraph without inlines, as all_of is true for an empty range.
    if (std::all_of(inlines.begin(), inlines.end(), inline_is_blank)) return;
    // The first paragraph with text in a title shape gives the title. The paragraph is still
    // written as a block, so its text appears in both places.
    if (want_title_ && in_title_shape_ && !result_.title) {
        std::string title = runs_text(inlines);
        if (!title.empty()) result_.title = std::move(title);
    }
    if (keep_tables_ && in_table_ && in_cell_) cell_.push_back(Paragraph{std::move(inlines)});
    else result_.blocks.emplace_back(Paragraph{std::move(inlines)});
}

void DrawingWalk::finish_row() {
    // Padding is reckoned from the widest row so far: rows of 2, 5 and 3 cells count as 3 * 5 =
    // 15. A row without cells counts as one cell wide, so empty rows are limited too.
    widest_row_ = std::max<std::uint64_t>(widest_row_, row_.size());
    rows_.push_back(std::move(row_));
    row_.clear();
    in_row_ = false;
    // Refuse early what padding to the widest row would grow past the budget.
    std::uint64_t padded = rows_.size() * std::max<std::uint64_t>(widest_row_, 1);
    if (padded > limits::table_cells) fail(table_too_large(padded));
}

void DrawingWalk::finish_cell() {
    // A cell whose paragraphs were all blank has nothing collected and gets the standard empty
    // cell, which keeps the later cells in their columns.
    if (cell_.empty()) row_.push_back(empty_table_cell());
    else row_.push_back(TableCell{std::move(cell_)});
    cell_.clear();
    in_cell_ = false;
    // Counted as cells close, so a single endless row is refused before its end tag is reached.
    if (++cells_ > limits::table_cells) fail(table_too_large(cells_));
}

void DrawingWalk::build_table() {
    in_table_ = false;
    std::uint64_t padded = padded_cell_count(rows_);
    // The size is checked before the table is built, and a table over the limit adds no block.
    if (padded > limits::table_cells) {
        fail(table_too_large(padded));
        return;
    }
    result_.blocks.emplace_back(table_with_synthetic_headers(std::exchange(rows_, {})));
}

std::expected<WalkResult, PackageError> DrawingWalk::finish() {
    if (failure_) return std::unexpected(std::move(*failure_));
    // Without a title from a title shape, the first top-level paragraph with text serves, such as
    // an opening "Agenda". Tables are skipped, and the paragraph stays among the blocks.
    if (want_title_ && !result_.title) {
        for (const Block& block : result_.blocks) {
            const auto* paragraph = std::get_if<Paragraph>(&block);
            if (!paragraph) continue;
            std::string title = runs_text(paragraph->inlines);
            if (title.empty()) continue;
            result_.title = std::move(title);
            break;
        }
    }
    return std::move(result_);
}

}  // namespace

std::string runs_text(const std::vector<Inline>& inlines) {
    std::string joined;
    for (const Inline& item : inlines) {
        if (const auto* text = std::get_if<std::string>(&item)) {
            joined += *text;
        } else {
            const auto& link = std::get<Hyperlink>(item);
            // A link without display text is represented by its target, so a title made only of
            // such a link is not empty.
            joined += link.display.empty() ? link.target : link.display;
        }
    }
    return std::string(trim(joined));
}

// An error at any point discards the blocks gathered so far. The budget belongs to the caller, and
// what this part takes from it stays taken.
std::expected<WalkResult, PackageError> walk_drawingml(std::string_view part_text, const TargetMap& hyperlink_targets,
                                                     bool want_title, bool keep_tables, CopyBudget& budget) {
    xml::Tokenizer tokens(part_text);
    DrawingWalk walk(hyperlink_targets, want_title, keep_tables, budget);
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(xml_error(event.error()));
        if (event->kind == xml::EventKind::EndOfInput) return walk.finish();
        if (auto ok = walk.on_event(*event); !ok) return std::unexpected(std::move(ok.error()));
    }
}

}  // namespace quorvane::pptx

// The worksheet reader: one streaming pass over the part, cells collected in
// document order, the rectangle laid out at the end.
#include <limits>

#include "sheet_reader/cell_text.hpp"
#include "sheet_reader/grid_builder.hpp"
#include "core/utf8.hpp"
#include "xlsx/sheet_reader.hpp"

namespace quorvane {

namespace {

using xml::EventKind;

// Row and column numbers can come from the file, so one may already be the 64-bit maximum; it
// stays there, because wrapping to 0 would send the following cells back to the start of the
// sheet.
std::uint64_t saturating_increment(std::uint64_t value) {
    return value == std::numeric_limits<std::uint64_t>::max() ? value : value + 1;
}

// The part's text, shared with the grid so that cell texts can point into it.
// Text that is not UTF-8 is replaced by a repaired copy.
struct PartText {
    // A view into memory held by owner; it is valid only as long as some copy of owner lives.
    std::string_view text;
    std::shared_ptr<const void> owner;
};

// In both branches the characters stay where they are while ownership changes hands, so a view
// taken before the move or the copy of the pointer still points at them.
PartText part_text(SharedBytes bytes) {
    const std::string_view text = as_text(*bytes);
    if (is_valid_utf8(text)) return {text, std::move(bytes)};
    auto repaired = std::make_shared<const std::string>(utf8_lossy(text));
    return {*repaired, repaired};
}

// A state machine over the token stream: start and end tags set and clear flags, target() turns
// the flags into the collector that receives text, and the end of a cell hands the collectors to
// finish_cell.
class WorksheetReader {
public:
    WorksheetReader(const WorkbookContext& context, bool style_aware, TextArena& arena,
                    std::vector<FormulaCell>& formulas)
        : writer_(context, style_aware, arena), formulas_(formulas) {}

    // Runs until the end of input or the first error. Only on_text can fail; for the other events
    // handled keeps its default, which is success. Cells gathered before an error stay in the
    // reader, so the caller has to drop the result itself.
    std::expected<void, PackageError> read(std::string_view text) {
        xml::Tokenizer tokens(text);
        for (;;) {
            auto event = tokens.next();
            if (!event) return std::unexpected(PackageError::xml(event.error().message));
            std::expected<void, xml::XmlError> handled;
            switch (event->kind) {
                case EventKind::EndOfInput: return {};
                case EventKind::StartTag: on_start(*event); break;
                case EventKind::EndTag: on_end(*event); break;
                case EventKind::Text: handled = on_text(event->text); break;
                case EventKind::CData: on_cdata(event->text); break;
            }
            if (!handled) return std::unexpected(PackageError::xml(handled.error().message));
        }
    }

    const GridBuilder& cells() const { return cells_; }
    void expect_cells(std::size_t count) { cells_.reserve(count); }

private:
    // The elements that matter have the local names c, v, f, t and row.
    static char one_letter(std::string_view local) { return local.size() == 1 ? local[0] : '\0'; }

    void on_start(const xml::Event& element) {
        const std::string_view name = element.local_name();
        switch (one_letter(name)) {
            case 'c': start_cell(element); break;
            // A self-closing element has no content, so it must not raise the flag: text after it
            // would otherwise be collected as a value. The same holds for f, t and rPh.
            case 'v': in_value_ |= !element.self_closing; break;
            case 'f': in_formula_ |= !element.self_closing; break;
            case 't':
                // Text in t counts only within an open inline-string cell; in a cell of another
                // type it is ignored, and the displayed text rests on v.
                if (!element.self_closing && cell_open_ && cell_.type == CellType::InlineString &&
                    !in_phonetic_) {
                    in_inline_text_ = true;
                }
                break;
            default:
                if (name == "row") start_row(element);
                // The reading of a phonetic run is not part of the cell's text.
                else if (name == "rPh") in_phonetic_ |= !element.self_closing;
        }
    }

    void on_end(const xml::Event& element) {
        switch (one_letter(element.local_name())) {
            case 'c':
                // The check skips an end tag with no cell open. A cell whose end tag never comes
                // is not added to the grid.
                if (cell_open_) finish_cell(cell_, value_, formula_, inline_text_);
                cell_open_ = false;
                break;
            case 'v': in_value_ = false; break;
            case 'f': in_formula_ = false; break;
            case 't': in_inline_text_ = false; break;
            default:
                if (element.local_name() == "rPh") in_phonetic_ = false;
                break;
        }
    }

    // Gives the collector for text at this point, or null when the text is to be dropped, as with
    // white space between elements. If several flags are set, the value wins over the formula and
    // the formula over inline text.
    TextCollector* target() {
        if (!cell_open_) return nullptr;
        if (in_value_) return &value_;
        if (in_formula_) return &formula_;
        if (in_inline_text_) return &inline_text_;
        return nullptr;
    }

    std::expected<void, xml::XmlError> on_text(std::string_view raw) {
        if (TextCollector* collector = target()) return collector->append_text(raw);
        return {};
    }

    void on_cdata(std::string_view raw) {
        if (TextCollector* collector = target()) collector->append_cdata(raw);
    }

    // Row numbers in the file start at 1, the counters at 0. With r="5" current_row_ becomes 4 and
    // next_row_ 5, so a following row without a number gets index 5. A number of 0 is treated as
    // 1.
    void start_row(const xml::Event& element) {
        const auto number = parse_row_number(element, 'r');
        if (element.self_closing) {
            // An empty row only moves the row counter on.
            next_row_ = number ? std::max<std::uint64_t>(*number, 1) : saturating_increment(next_row_);
            return;
        }
        current_row_ = number ? std::max<std::uint64_t>(*number, 1) - 1 : next_row_;
        next_row_ = saturating_increment(current_row_);
        next_column_ = 0;
    }

    void start_cell(const xml::Event& element) {
        const CellAttributes cell = read_cell_attributes(element, current_row_, next_column_);
        // Counts on from the cell's own column, so after a cell at column index 4 the next
        // position offered is 5, even if columns were skipped before it.
        next_column_ = saturating_increment(cell.column);
        if (element.self_closing) {
            // Finished at once; a cell in progress is left as it is.
            finish_cell(cell, empty_, empty_, empty_);
            return;
        }
        cell_ = cell;
        cell_open_ = true;
        // The collectors are reused from cell to cell; without clearing, a cell with no value
        // would show the text of the one before.
        value_.clear();
        formula_.clear();
        inline_text_.clear();
    }

    // Takes the cell and its texts as arguments rather than from the members, so that a
    // self-closing cell can pass empty_ without touching the open cell. The formula goes to the
    // list, while the displayed text comes from the value and the inline text alone.
    void finish_cell(const CellAttributes& cell, const TextCollector& value, const TextCollector& formula,
                     const TextCollector& inline_text) {
        if (auto entry = formula_entry(cell, formula.text())) formulas_.push_back(std::move(*entry));
        cells_.add(cell.row, cell.column, writer_.display_text(cell, value, inline_text));
    }

    CellTextWriter writer_;
    // Belongs to the caller and must outlive the reader.
    std::vector<FormulaCell>& formulas_;
    GridBuilder cells_;
    std::uint64_t current_row_ = 0, next_row_ = 0, next_column_ = 0;
    bool in_value_ = false, in_formula_ = false, in_inline_text_ = false;
    bool in_phonetic_ = false;
    bool cell_open_ = false;
    CellAttributes cell_;
    TextCollector value_, formula_, inline_text_;
    const TextCollector empty_{};
};

}  // namespace

std::expected<SheetGrid, PackageError> read_worksheet(Package& package, std::string_view part_name,
                                                    const WorkbookContext& context,
                                                    bool style_aware_values) {
    SheetGrid grid;
    auto bytes = read_part_bytes(package, part_name);
    if (!bytes) return std::unexpected(as_document_error(std::move(bytes.error())));
    // A part that is not there gives an empty grid, not an error.
    if (!*bytes) return grid;
    PartText part = part_text(std::move(**bytes));
    // The arena has to exist before the reader, which is handed a reference to it and to
    // grid.formulas. The part's text and the shared strings are kept alive by the grid because
    // cell texts may point into them.
    grid.texts_ = std::make_shared<TextArena>();
    grid.keep_alive_.push_back(part.owner);
    grid.keep_alive_.push_back(context.shared_strings);
    WorksheetReader reader(context, style_aware_values, *grid.texts_, grid.formulas);
    // A cell takes some 30 to 50 bytes of markup; reserving for the part's
    // size saves the regrowth of a large list (and stays within the part's size).
    reader.expect_cells(part.text.size() / 48);
    if (auto read = reader.read(part.text); !read) return std::unexpected(std::move(read.error()));
    if (auto built = reader.cells().build(grid); !built) return std::unexpected(std::move(built.error()));
    return grid;
}

}  // namespace quorvane

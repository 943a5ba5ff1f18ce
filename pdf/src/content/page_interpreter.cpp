#include "content/page_interpreter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/limits.hpp"
#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "content/nfkc.hpp"
#include "content/overprinted_runs.hpp"
#include "content/page_content.hpp"
#include "content/path_collector.hpp"
#include "content/record_budget.hpp"
#include "content/text_runs.hpp"
#include "content/unverified_runs.hpp"
#include "content/word_assembly.hpp"
#include "load/text_strings.hpp"
#include "text/char_classes.hpp"
#include "text/char_counts.hpp"

namespace folioscope {
namespace {

// The text state: part of the graphics state, so "q" saves it and "Q"
// restores it with the CTM.
struct TextState {
    SelectedFont font;
    const FontTables* font_tables = nullptr;  // the tables the font was selected from
    float font_size = 12.0F;
    float char_spacing = 0.0F;
    float word_spacing = 0.0F;
    float leading = 0.0F;
    float horizontal_scale = 1.0F;  // "Tz" / 100
    std::int32_t render_mode = 0;
};

struct GraphicsState {
    Matrix ctm;
    TextState text;
    bool white_fill = false;  // the fill colour is (nearly) white
};

struct MarkedContentEntry {
    std::optional<std::int64_t> mcid;
    std::optional<std::string> actual_text;
};

std::int32_t to_render_mode(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0F) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0F) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

Matrix matrix_operands(std::span<const Operand> operands) {
    return Matrix{operands[0].number_or(1), operands[1].number_or(0), operands[2].number_or(0),
                  operands[3].number_or(1), operands[4].number_or(0), operands[5].number_or(0)};
}

std::string spread_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = quorvane::decode_utf8(text, pos).length;
        if (!out.empty() && out.back() != ' ' && text[pos] != ' ') out += ' ';
        out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

// Character spacing wider than this share of the size (a narrow word
// space), set for one string of two glyphs: a producer that places words
// by position may show a one-letter word with the first letter of the next
// ("a" "c" of "a car", ":" "Y" of ": You") as one string, the word gap
// between them made by the spacing.
// Tracking sets every glyph of a line apart alike, so spacing already in
// force for the string shown before, or over more glyphs, is tracking.
constexpr float word_gap_char_spacing = 0.2F;

bool all_numbers_above(std::span<const Operand> operands, std::size_t count, float bound) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!operands[i].is_number() || !(*operands[i].number() > bound)) return false;
    }
    return true;
}

bool all_numbers_below(std::span<const Operand> operands, std::size_t count, float bound) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!operands[i].is_number() || !(*operands[i].number() < bound)) return false;
    }
    return true;
}

// "sc"/"scn": three components white when all are above 0.95, four (CMYK)
// when all are below 0.05; any other count is not white.
bool white_components(std::span<const Operand> operands) {
    float numbers[4] = {};
    std::size_t count = 0;
    for (const Operand& operand : operands) {
        if (!operand.is_number()) continue;
        if (count == 4) return false;
        numbers[count++] = *operand.number();
    }
    if (count == 3) return numbers[0] > 0.95F && numbers[1] > 0.95F && numbers[2] > 0.95F;
    if (count == 4) return numbers[0] < 0.05F && numbers[1] < 0.05F && numbers[2] < 0.05F && numbers[3] < 0.05F;
    return false;
}

// What every content stream of one page writes to: the raw runs, the path
// collector and the orientation counts.
struct PageOutput {
    explicit PageOutput(std::uint32_t page) : paths(page) {}
    std::vector<TextItem> runs;
    PathCollector paths;
    std::uint32_t upright_runs = 0;
    std::uint32_t rotated_runs = 0;
    std::uint32_t upside_down_runs = 0;  // of the upright ones
    std::uint32_t downward_runs = 0;     // of the rotated ones
    // Runs (by index, ascending) decoded with a font whose codes nothing verifies.
    std::vector<std::size_t> unverified_runs;
};

// What sets one content stream apart from another: the page's own content
// or a form's. A form brings its own resources (fonts and XObjects) and its
// matrix (already in the starting CTM), sits at a depth below the page, and
// is walked against the page's form budget (drawn from the document's). Its bounding box clips nothing:
// text outside it is kept, as pages keep text outside their clipping paths.
struct ContentScope {
    const FontTables& fonts;
    const XObjectMap& xobjects;
    bool form = false;
    std::uint8_t depth = 0;  // of a form: 0 for one the page paints
};

// The interpreter of one content stream, a page's or a form's. A form it
// paints is walked by another instance that starts from the graphics state
// at the "Do" and writes to the same output.
class ContentInterpreter {
public:
    ContentInterpreter(const ContentScope& scope, FormContext& context, bool include_invisible, PageOutput& output,
                       const GraphicsState& start)
        : scope_(scope),
          context_(context),
          include_invisible_(include_invisible),
          output_(output),
          graphics_(start) {}

    // Stops once the document's record budget is spent: the page is then
    // read as empty, so nothing after the run that spent it matters.
    void walk(std::span<const Operation> operations) {
        if (!scope_.form) {
            for (const Operation& operation : operations) {
                if (context_.records_spent) return;
                apply(operation);
            }
            return;
        }
        for (const Operation& operation : operations) {
            if (context_.work_left == 0 || context_.records_spent) return;
            --context_.work_left;
            apply(operation);
        }
    }

private:
    TextState& text() { return graphics_.text; }
    const TextState& text() const { return graphics_.text; }

    void apply(const Operation& operation) {
        const std::span<const Operand> operands = operation.operands;
        const std::size_t count = operands.size();
        switch (operator_code(operation.op)) {
            case operator_code("cm"):
                if (count >= 6) graphics_.ctm = multiply_matrix(matrix_operands(operands), graphics_.ctm);
                break;
            case operator_code("q"): saved_.push_back(graphics_); break;
            case operator_code("Q"):
                if (!saved_.empty()) {
                    graphics_ = std::move(saved_.back());
                    saved_.pop_back();
                }
                break;
            case operator_code("BT"):
                text_matrix_ = line_matrix_ = Matrix{};
                in_text_ = true;
                text().render_mode = 0;
                break;
            case operator_code("ET"): in_text_ = false; break;
            case operator_code("Tf"):
                if (count < 2) break;
                if (operands[0].kind == OperandKind::Name) select(operands[0].text());
                if (operands[1].is_number()) text().font_size = *operands[1].number();
                break;
            case operator_code("TL"):
                if (count >= 1 && operands[0].is_number()) text().leading = *operands[0].number();
                break;
            case operator_code("Tc"):
                if (count >= 1 && operands[0].is_number()) text().char_spacing = *operands[0].number();
                break;
            case operator_code("Tw"):
                if (count >= 1 && operands[0].is_number()) text().word_spacing = *operands[0].number();
                break;
            case operator_code("Tz"):
                if (count >= 1 && operands[0].is_number()) text().horizontal_scale = *operands[0].number() / 100.0F;
                break;
            case operator_code("Tr"):
                if (count >= 1 && operands[0].is_number()) text().render_mode = to_render_mode(*operands[0].number());
                break;
            case operator_code("Td"):
                if (count >= 2) move_line(operands[0].number_or(0), operands[1].number_or(0));
                break;
            case operator_code("TD"):
                if (count >= 2) {
                    const float ty = operands[1].number_or(0);
                    move_line(operands[0].number_or(0), ty);
                    text().leading = -ty;
                }
                break;
            case operator_code("Tm"):
                if (count >= 6) text_matrix_ = line_matrix_ = matrix_operands(operands);
                break;
            case operator_code("T*"): next_line(); break;
            case operator_code("Tj"):
                if (count >= 1 && in_text_) show_string(operands[0]);
                break;
            case operator_code("'"):
                next_line();
                if (count >= 1) show_string(operands[0]);
                break;
            case operator_code("\""):
                if (count < 3) break;
                if (operands[0].is_number()) text().word_spacing = *operands[0].number();
                if (operands[1].is_number()) text().char_spacing = *operands[1].number();
                next_line();
                show_string(operands[2]);
                break;
            case operator_code("TJ"):
                if (count >= 1 && in_text_ && operands[0].kind == OperandKind::Array) show_array(operands[0].items());
                break;
            case operator_code("rg"):
                if (count >= 3) graphics_.white_fill = all_numbers_above(operands, 3, 0.95F);
                break;
            case operator_code("g"):
                if (count >= 1 && operands[0].is_number()) graphics_.white_fill = *operands[0].number() > 0.95F;
                break;
            case operator_code("k"):
                if (count >= 4) graphics_.white_fill = all_numbers_below(operands, 4, 0.05F);
                break;
            case operator_code("sc"):
            case operator_code("scn"): graphics_.white_fill = white_components(operands); break;
            case operator_code("Do"):
                if (count >= 1) paint(operands[0]);
                break;
            case operator_code("BMC"): marked_.push_back({}); break;
            case operator_code("BDC"): begin_marked_content(operands); break;
            case operator_code("EMC"): end_marked_content(); break;
            default: output_.paths.apply(operation.op, operands, graphics_.ctm); break;
        }
    }

    void move_line(float tx, float ty) {
        line_matrix_.e = line_matrix_.e + tx * line_matrix_.a + ty * line_matrix_.c;
        line_matrix_.f = line_matrix_.f + tx * line_matrix_.b + ty * line_matrix_.d;
        text_matrix_ = line_matrix_;
    }

    // The next line lies the leading below the line's start. A leading never
    // set is 0, as viewers take it: "T*" without "TL" stays on the line (a
    // bullet's text set after it with "T*" stands level with the bullet).
    void next_line() {
        const float leading = text().leading;
        line_matrix_.e = line_matrix_.e - leading * line_matrix_.c;
        line_matrix_.f = line_matrix_.f - leading * line_matrix_.d;
        text_matrix_ = line_matrix_;
    }

    void advance(float w) { advance_text_matrix(text_matrix_, w); }

    // Text painted in white is dropped inside forms (often the hidden text
    // behind a form's visible layer); pages keep it.
    bool shown() const {
        return (text().render_mode != 3 || include_invisible_) && !(scope_.form && graphics_.white_fill);
    }

    // Contents often switch between a few fonts of their resources many
    // times: each of those is selected from the tables once. Any other name
    // (none of the resources) is selected afresh each time.
    // The current font's name is valid UTF-8 (names are read as such), so a
    // name whose bytes equal it selects it again: the most common "Tf" costs
    // neither a conversion nor a lookup. A font that came with the graphics
    // state from the content that painted this form is always looked up in
    // the form's own resources.
    void select(std::string_view raw_name) {
        TextState& state = text();
        const bool own = state.font_tables == &scope_.fonts;
        if (own && raw_name == state.font.name) return;
        std::string name = quorvane::utf8_lossy(raw_name);
        if (own && name == state.font.name) return;
        state.font_tables = &scope_.fonts;
        if (const auto found = selections_.find(name); found != selections_.end()) {
            state.font = found->second;
            return;
        }
        state.font = select_font(scope_.fonts, std::move(name));
        if (scope_.fonts.styles.contains(state.font.name)) selections_.emplace(state.font.name, state.font);
    }

    // The width of a shown string in text space, with the spacings and the
    // horizontal scaling; none without the font's widths.
    std::optional<float> measure(const Operand& operand) const {
        const FontWidths* widths = text().font.widths;
        if (widths == nullptr || operand.kind != OperandKind::String) return std::nullopt;
        return shown_string_width(operand.text(), *widths, text().font_size, text().char_spacing,
                                  text().word_spacing) *
               text().horizontal_scale;
    }

    std::optional<std::string> decode(const Operand& operand) {
        std::optional<std::string> decoded =
            decode_shown_string(operand, text().font, context_.table, context_.cache);
        if (decoded && sets_glyphs_apart(text().char_spacing, text().font_size)) return spread_characters(*decoded);
        return decoded;
    }

    void count_orientation(const Matrix& rendering) {
        if (std::abs(rendering.a) >= std::abs(rendering.b)) {
            ++output_.upright_runs;
            if (rendering.a < 0.0F) ++output_.upside_down_runs;
        } else {
            ++output_.rotated_runs;
            if (rendering.b < 0.0F) ++output_.downward_runs;
        }
    }

    // Marked-content identifiers of a form belong to the form's own
    // structure entries, not the page's: a form's runs carry none.
    std::optional<std::int64_t> innermost_mcid() const {
        if (scope_.form) return std::nullopt;
        for (auto entry = marked_.rbegin(); entry != marked_.rend(); ++entry) {
            if (entry->mcid) return entry->mcid;
        }
        return std::nullopt;
    }

    void push_run(std::string decoded, const Matrix& rendering, float x, float y, float width,
                  std::optional<std::int64_t> mcid) {
        TextItem run = make_text_run(std::move(decoded), text().font, rendering, text().font_size, x, y, width,
                                     context_.page);
        if (run.text.empty()) return;  // nothing but control characters
        run.mcid = mcid;
        if (!charge_record(context_.budget, run)) context_.records_spent = true;
        output_.runs.push_back(std::move(run));
    }

    // A run decoded from the font's codes (not given by ActualText).
    void push_decoded_run(std::string decoded, const Matrix& rendering, float x, float y, float width,
                          std::optional<std::int64_t> mcid) {
        const std::uint32_t* key = text().font.decoder_key;
        if (key != nullptr && context_.table.codes_unverified(*key))
            output_.unverified_runs.push_back(output_.runs.size());
        push_run(std::move(decoded), rendering, x, y, width, mcid);
    }

    void record_first_show() {
        if (!span_shown_) {
            first_show_ = text_matrix_;
            span_shown_ = true;
        }
    }

    bool writes_vertically() const {
        const FontWidths* widths = text().font.widths;
        return widths != nullptr && widths->wmode == 1;
    }

    // Text of a vertical font runs down its column: one run per shown string
    // or array, from its first glyph that shows text to the end of its
    // advance, counted as text reading down the page. A page set so is
    // turned a quarter counter-clockwise before its words are assembled, so
    // that its columns read as lines, the rightmost first.
    void show_vertical(std::span<const Operand> elements) {
        const FontWidths& widths = *text().font.widths;
        const bool suppressed = in_actual_text_ || !shown();
        if (in_actual_text_) record_first_show();
        std::string column;
        float advance = 0.0F;
        float start = 0.0F;
        for (const Operand& element : elements) {
            if (element.kind == OperandKind::String) {
                if (!suppressed) {
                    if (std::optional<std::string> decoded = decode(element)) {
                        if (quorvane::is_unicode_blank(column)) {
                            column.clear();
                            start = advance;
                        }
                        column += *decoded;
                    }
                }
                advance += vertical_string_advance(element.text(), widths, text().font_size, text().char_spacing);
            } else if (element.is_number()) {
                advance += *element.number() / 1000.0F * text().font_size;
            }
        }
        if (!suppressed && !quorvane::is_unicode_blank(column)) {
            const Matrix rendering = multiply_matrix(text_matrix_, graphics_.ctm);
            ++output_.rotated_runs;
            ++output_.downward_runs;
            const Point origin = transform_point(graphics_.ctm, text_matrix_.e - start * text_matrix_.c,
                                                 text_matrix_.f - start * text_matrix_.d);
            const float length = std::abs(advance - start) * std::hypot(rendering.c, rendering.d);
            const std::size_t count = output_.runs.size();
            push_decoded_run(std::move(column), rendering, origin.x, origin.y, length, innermost_mcid());
            if (output_.runs.size() > count) output_.runs.back().across = true;
        }
        advance_text_matrix_down(text_matrix_, advance);
    }

    // Whether the string's two glyphs stand a word gap apart by the
    // character spacing set for it alone (`before`: the spacing of the
    // string shown before).
    bool spacing_parts_two_glyphs(const Operand& operand, std::string_view decoded, float before) const {
        const FontWidths* widths = text().font.widths;
        const float size = text().font_size;
        const float spacing = text().char_spacing;
        if (widths == nullptr || !(size > 0.0F) || spacing == before || !(spacing > word_gap_char_spacing * size) ||
            sets_glyphs_apart(spacing, size))
            return false;
        const std::size_t codes = code_count(operand.text(), *widths);
        if (codes != 2) return false;
        // Two characters, a letter among them, neither a space, a figure
        // (figures set with spacing are a table's) nor of a script written
        // without word spaces.
        std::size_t pos = 0;
        bool letter = false;
        for (int k = 0; k < 2; ++k) {
            if (pos >= decoded.size()) return false;
            const char32_t c = quorvane::next_code_point(decoded, pos);
            if (c == U' ' || is_numeric_char(c) || is_cjk_char(c)) return false;
            letter = letter || is_letter_char(c);
        }
        return letter && pos == decoded.size();
    }

    void show_string(const Operand& operand) {
        const float spacing_before = shown_char_spacing_;
        shown_char_spacing_ = text().char_spacing;
        if (writes_vertically()) {
            show_vertical(std::span<const Operand>(&operand, 1));
            return;
        }
        const std::optional<float> w = measure(operand);
        if (in_actual_text_) {
            record_first_show();
            if (w) advance(*w);
            return;
        }
        if (!shown()) {
            if (w) advance(*w);
            return;
        }
        const std::size_t dropped = context_.cache.dropped_codes;
        std::optional<std::string> decoded = decode(operand);
        // Only a string in which a map read some code as nothing is looked
        // at for textless codes.
        if (context_.cache.dropped_codes != dropped) {
            if (show_parted_string(operand)) return;
            if (!decoded && w && reads_as_room(operand)) advance(*w);
        }
        if (!decoded) return;
        if (spacing_parts_two_glyphs(operand, *decoded, spacing_before)) *decoded = spread_characters(*decoded);
        const Matrix rendering = multiply_matrix(text_matrix_, graphics_.ctm);
        count_orientation(rendering);
        float width = 0.0F;
        if (w) {
            advance(*w);
            width = advance_length(*w, rendering);
        }
        if (quorvane::is_unicode_blank(*decoded)) return;
        push_decoded_run(std::move(*decoded), rendering, rendering.e, rendering.f, width, innermost_mcid());
    }

    void show_array(std::span<const Operand> elements) {
        shown_char_spacing_ = text().char_spacing;
        if (writes_vertically()) {
            show_vertical(elements);
            return;
        }
        if (in_actual_text_) record_first_show();
        const FontWidths* widths = text().font.widths;
        ShowArrayOptions options = array_options();
        options.suppressed = !shown() || in_actual_text_;
        std::optional<TextlessCodes> textless;
        if (widths != nullptr && widths->is_cid && !options.suppressed) {
            textless.emplace(text().font, context_.table);
            options.textless = &*textless;
            options.dropped_codes = &context_.cache.dropped_codes;
        }
        split_shown_array(elements, options, [this](const Operand& operand) { return decode(operand); }, shown_array_);
        push_shown_pieces();
        if (widths != nullptr) advance(shown_array_.advance);
    }

    // How the current text state shows an array.
    ShowArrayOptions array_options() const {
        ShowArrayOptions options;
        options.widths = text().font.widths;
        options.font_size = text().font_size;
        options.char_spacing = text().char_spacing;
        options.word_spacing = text().word_spacing;
        options.horizontal_scale = text().horizontal_scale;
        options.wider_after_capitals = true;
        return options;
    }

    // One run for each piece of the array just split.
    void push_shown_pieces() {
        if (shown_array_.pieces.empty()) return;
        const Matrix rendering = multiply_matrix(text_matrix_, graphics_.ctm);
        count_orientation(rendering);
        const std::optional<std::int64_t> mcid = innermost_mcid();
        const bool measured = text().font.widths != nullptr;
        for (ShownPiece& piece : shown_array_.pieces) {
            const PlacedPiece placed = place_shown_piece(piece, text_matrix_, graphics_.ctm, rendering, measured);
            push_decoded_run(std::move(piece.text), rendering, placed.origin.x, placed.origin.y, placed.width, mcid);
        }
    }

    // A string of glyphs that all read as no text, though the font's decoders
    // are there: it shows nothing, but the pen moves over the room it takes.
    bool reads_as_room(const Operand& operand) const {
        const FontWidths* widths = text().font.widths;
        if (widths == nullptr || !widths->is_cid) return false;
        const TextlessCodes textless(text().font, context_.table);
        return !textless.empty() && folioscope::reads_as_room(operand, textless, array_options());
    }

    // A string of a two-byte font whose glyphs in part read as no text is
    // shown as an array whose gaps are the room those glyphs take, so that
    // the words on either side of them stay apart. When it is not cut, or
    // none of its cuts reads as text, it is shown whole, as any other.
    bool show_parted_string(const Operand& operand) {
        const FontWidths* widths = text().font.widths;
        if (widths == nullptr || !widths->is_cid) return false;
        const TextlessCodes textless(text().font, context_.table);
        if (textless.empty()) return false;
        const ShowArrayOptions options = array_options();
        std::vector<Operand> parted;
        if (!textless_codes_as_gaps(operand, textless, options, parted)) return false;
        split_shown_array(parted, options, [this](const Operand& element) { return decode(element); }, shown_array_);
        if (!shown_array_.any_text) return false;
        push_shown_pieces();
        advance(shown_array_.advance);
        return true;
    }

    // Paints a form XObject: its content is walked with the graphics state
    // of this point, the form's matrix applied to the CTM, and the form's
    // own resources. Forms nest at most `form_depth_limit` levels below the
    // one a page paints, a form already being painted further up the chain
    // is not painted again, and each painting costs one unit of the page's
    // form budget.
    void paint(const Operand& name) {
        if (name.kind != OperandKind::Name) return;
        const std::uint8_t depth = scope_.form ? static_cast<std::uint8_t>(scope_.depth + 1) : 0;
        if (depth > form_depth_limit) return;
        const auto found = scope_.xobjects.find(quorvane::utf8_lossy(name.text()));
        if (found == scope_.xobjects.end() || found->second.kind != XObjectKind::Kind::Form) return;
        const ObjectId form = found->second.form;
        if (context_.work_left == 0 ||
            std::find(context_.painting.begin(), context_.painting.end(), form) != context_.painting.end())
            return;
        --context_.work_left;  // every painting costs something, even of an empty form
        const std::shared_ptr<const FormSetup> setup =
            context_.forms.setup(context_.document, form, context_.table, context_.bcmaps, context_.fonts);
        if (setup == nullptr || setup->operations.operations().empty()) return;
        GraphicsState start = graphics_;
        start.ctm = multiply_matrix(setup->matrix, graphics_.ctm);
        const ContentScope scope{setup->fonts, setup->xobjects, true, depth};
        context_.painting.push_back(form);
        ContentInterpreter(scope, context_, include_invisible_, output_, start).walk(setup->operations.operations());
        context_.painting.pop_back();
    }

    void begin_marked_content(std::span<const Operand> operands) {
        MarkedContentEntry entry;
        if (operands.size() >= 2) read_properties(operands[1], entry);
        if (entry.actual_text) {
            span_start_ = text_matrix_;
            in_actual_text_ = true;
            span_shown_ = false;
            span_pending_ = true;
        }
        marked_.push_back(std::move(entry));
    }

    // Properties written inline in the content, or a reference to a
    // dictionary of the document.
    void read_properties(const Operand& properties, MarkedContentEntry& entry) const {
        if (properties.kind == OperandKind::Dictionary) {
            if (const Operand* mcid = properties.find("MCID"); mcid != nullptr && mcid->kind == OperandKind::Integer)
                entry.mcid = mcid->integer;
            if (const Operand* actual = properties.find("ActualText");
                actual != nullptr && actual->kind == OperandKind::String)
                entry.actual_text = decode_text_string(actual->text());
            return;
        }
        if (properties.kind != OperandKind::Reference || properties.integer < 0 ||
            properties.integer > std::numeric_limits<std::uint32_t>::max())
            return;
        const std::optional<Object> object = context_.document.object(
            ObjectId{static_cast<std::uint32_t>(properties.integer), static_cast<std::uint16_t>(properties.size)});
        if (!object || !object->is_dictionary()) return;
        const Object mcid = object->get("MCID");
        if (mcid.is_integer()) entry.mcid = mcid.as_integer();
        if (auto actual = object->get("ActualText").as_string()) entry.actual_text = decode_text_string(*actual);
    }

    void end_marked_content() {
        if (marked_.empty()) return;
        MarkedContentEntry entry = std::move(marked_.back());
        marked_.pop_back();
        if (!entry.actual_text) return;
        Matrix m = span_start_;
        if (span_shown_) {
            m = first_show_;
            span_pending_ = true;
        }
        if (span_pending_) {
            const Matrix rendering = multiply_matrix(m, graphics_.ctm);
            count_orientation(rendering);
            if (!quorvane::is_unicode_blank(*entry.actual_text)) {
                // The span's advance in user space already carries the text
                // matrix's scale, so only the CTM is applied to it.
                const float dx = text_matrix_.e - m.e;
                const float dy = text_matrix_.f - m.f;
                const Point end = transform_point(graphics_.ctm, dx, dy);
                const Point start = transform_point(graphics_.ctm, 0.0F, 0.0F);
                const float width = std::hypot(end.x - start.x, end.y - start.y);
                const std::optional<std::int64_t> mcid =
                    scope_.form ? std::nullopt : (entry.mcid ? entry.mcid : innermost_mcid());
                push_run(std::move(*entry.actual_text), rendering, rendering.e, rendering.f, width, mcid);
            }
        }
        in_actual_text_ = false;
        for (const MarkedContentEntry& open : marked_) in_actual_text_ = in_actual_text_ || open.actual_text.has_value();
        span_pending_ = false;
        span_shown_ = false;
    }

    const ContentScope& scope_;
    FormContext& context_;
    bool include_invisible_;
    PageOutput& output_;

    GraphicsState graphics_;
    std::vector<GraphicsState> saved_;
    std::unordered_map<std::string, SelectedFont> selections_;  // of the resources' fonts
    Matrix text_matrix_;
    Matrix line_matrix_;
    bool in_text_ = false;

    std::vector<MarkedContentEntry> marked_;
    bool in_actual_text_ = false;
    bool span_pending_ = false;
    bool span_shown_ = false;
    Matrix span_start_;
    Matrix first_show_;

    float shown_char_spacing_ = 0.0F;  // the character spacing of the last string or array shown
    ShownArray shown_array_;  // the pieces of the last "TJ" array; its storage serves every array
};

}  // namespace

namespace {

// Quarter turns that bring a page's text upright: clockwise for text reading
// up the page, counter-clockwise for text reading down it, half a turn for
// upside-down text. The text that reads one way must make two thirds of
// the page's runs.
enum class Turn { None, Clockwise, CounterClockwise, HalfTurn };

Turn turn_for(const PageRuns& page) {
    const std::uint64_t upright = page.upright_runs;
    const std::uint64_t rotated = page.rotated_runs;
    const std::uint64_t total = upright + rotated;
    if (page.runs.size() < 2 || total == 0) return Turn::None;
    if (3 * rotated >= 2 * total) {
        const std::uint64_t downward = page.downward_runs;
        return 2 * downward > rotated ? Turn::CounterClockwise : Turn::Clockwise;
    }
    if (3 * std::uint64_t{page.upside_down_runs} >= 2 * total) return Turn::HalfTurn;
    return Turn::None;
}

Point turned(Turn turn, float x, float y) {
    switch (turn) {
        case Turn::Clockwise: return {y, -x};
        case Turn::CounterClockwise: return {-y, x};
        case Turn::HalfTurn: return {-x, -y};
        case Turn::None: break;
    }
    return {x, y};
}

// A rectangle turned: its lower-left corner and positive sizes.
PageRect turned_rect(Turn turn, const PageRect& rect) {
    const Point a = turned(turn, rect.x, rect.y);
    const Point b = turned(turn, rect.x + rect.width, rect.y + rect.height);
    PageRect result = rect;
    result.x = std::min(a.x, b.x);
    result.y = std::min(a.y, b.y);
    result.width = std::abs(a.x - b.x);
    result.height = std::abs(a.y - b.y);
    return result;
}

// The clockwise turn of pages whose text reads up the page.
void turn_clockwise(PageRuns& page) {
    for (TextItem& run : page.runs) {
        const float x = run.x;
        run.x = run.y;
        run.y = -x;
        if (run.width < 0.5F) run.width = static_cast<float>(char_count(run.text)) * run.font_size * 0.5F;
    }
    for (PageRect& rect : page.rects) {
        const PageRect old = rect;
        rect.x = old.y;
        rect.y = -(old.x + std::abs(old.width));
        rect.width = old.height;
        rect.height = old.width;
    }
    for (PageSegment& segment : page.segments) {
        const PageSegment old = segment;
        segment.x1 = old.y1;
        segment.y1 = -old.x1;
        segment.x2 = old.y2;
        segment.y2 = -old.x2;
    }
}

void turn_other_way(PageRuns& page, Turn turn) {
    for (TextItem& run : page.runs) {
        const Point at = turned(turn, run.x, run.y);
        run.x = at.x;
        run.y = at.y;
        if (run.width < 0.5F) run.width = static_cast<float>(char_count(run.text)) * run.font_size * 0.5F;
    }
    for (PageRect& rect : page.rects) rect = turned_rect(turn, rect);
    for (PageSegment& segment : page.segments) {
        const Point start = turned(turn, segment.x1, segment.y1);
        const Point end = turned(turn, segment.x2, segment.y2);
        segment.x1 = start.x;
        segment.y1 = start.y;
        segment.x2 = end.x;
        segment.y2 = end.y;
    }
}

}  // namespace

bool turn_rotated_page(PageRuns& page) {
    const Turn turn = turn_for(page);
    if (turn == Turn::None) return false;
    // After a quarter turn the runs that ran up or down the page read along it.
    if (turn != Turn::HalfTurn) {
        for (TextItem& run : page.runs) run.across = !run.across;
    }
    if (turn == Turn::Clockwise) {
        turn_clockwise(page);
    } else {
        turn_other_way(page, turn);
    }
    return true;
}

std::expected<PageRuns, quorvane::InspectError> walk_page_content(const Document& document, ObjectId page,
                                                                  std::uint32_t page_number,
                                                                  const FontDecoderTable& table,
                                                                  bool include_invisible, const BcmapsDir& bcmaps,
                                                                  FormCache& forms, FontCache& font_cache,
                                                                  RecordBudget* budget) {
    auto setup = prepare_page_content(document, page, bcmaps, font_cache, table.page_fonts(page));
    if (!setup) return std::unexpected(std::move(setup.error()));
    if (setup->operations.over_operation_limit() ||
        setup->operations.operations().size() > quorvane::limits::pdf_content_operations)
        return PageRuns{};
    const FontTables fonts = font_tables_of(*setup, document, table, bcmaps, font_cache);

    XObjectMap xobjects;
    if (const std::optional<Object> page_object = document.object(page))
        collect_xobject_entries(document.page_resource_entries(*page_object, "XObject"), xobjects);

    forms.start_page();
    DecodingCache cache;
    // The page's form budget, drawn from what the document has left.
    const auto page_form_work =
        static_cast<std::size_t>(std::min<std::uint64_t>(form_operations_per_page, forms.work_left()));
    FormContext context{document, table, bcmaps, cache, forms, font_cache, page_number,
                        page_form_work, {}, budget};
    PageOutput output(page_number);
    const ContentScope scope{fonts, xobjects};
    GraphicsState start;
    start.ctm = setup->display_transform;
    start.text.font = select_font(fonts, std::string());
    start.text.font_tables = &fonts;
    ContentInterpreter(scope, context, include_invisible, output, start).walk(setup->operations.operations());
    forms.spend_work(page_form_work - context.work_left);

    PathRecords records = std::move(output.paths).finish();
    PageRuns result;
    result.unreadable_font_runs = drop_runs_reading_as_signs(output.runs, output.unverified_runs);
    result.runs = std::move(output.runs);
    result.rects = std::move(records.rects);
    result.segments = std::move(records.segments);
    result.upright_runs = output.upright_runs;
    result.rotated_runs = output.rotated_runs;
    result.upside_down_runs = output.upside_down_runs;
    result.downward_runs = output.downward_runs;
    result.gid_names = fonts.differences.has_gid_glyph_names;
    if (const auto& fault = setup->operations.fault()) result.content_fault = fault->message;
    return result;
}

std::expected<PageContent, quorvane::InspectError> interpret_page_content(
    const Document& document, ObjectId page, std::uint32_t page_number, const FontDecoderTable& table,
    bool include_invisible, const BcmapsDir& bcmaps, FormCache& forms,
    FontCache& font_cache, RecordBudget* budget) {
    auto walked =
        walk_page_content(document, page, page_number, table, include_invisible, bcmaps, forms, font_cache, budget);
    if (!walked) return std::unexpected(std::move(walked.error()));
    PageContent content;
    content.rotated = turn_rotated_page(*walked);
    content.gid_names = walked->gid_names;
    content.unreadable_font_runs = walked->unreadable_font_runs;
    content.content_fault = std::move(walked->content_fault);
    content.rects = std::move(walked->rects);
    content.segments = std::move(walked->segments);
    drop_overprinted_runs(walked->runs);
    content.items = assemble_words(std::move(walked->runs), content.rotated);
    return content;
}

}  // namespace folioscope

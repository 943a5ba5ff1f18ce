#include "pdf/content/page_interpreter.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/limits.hpp"
#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "pdf/content/nfkc.hpp"
#include "pdf/content/page_content.hpp"
#include "pdf/content/path_collector.hpp"
#include "pdf/content/text_runs.hpp"
#include "pdf/content/word_assembly.hpp"
#include "pdf/load/text_strings.hpp"

namespace folioscope {
namespace {

struct GraphicsState {
    Matrix ctm;
    std::int32_t render_mode = 0;
    float char_spacing = 0.0F;
    float word_spacing = 0.0F;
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

// Character spacing of half an em or more sets every character apart by
// more than a word space: tables written as one string per row of digits
// ("0" "0" "0" with wide spacing) would otherwise read as one number.
constexpr float wide_char_spacing = 0.5F;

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

std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += quorvane::decode_utf8(text, pos).length) ++count;
    return count;
}

class PageWalker {
public:
    PageWalker(const Document& document, const FontTables& fonts, const XObjectMap& xobjects,
               FormContext& forms, bool include_invisible, std::uint32_t page)
        : document_(document),
          fonts_(fonts),
          xobjects_(xobjects),
          forms_(forms),
          include_invisible_(include_invisible),
          page_(page),
          paths_(page),
          font_(select_font(fonts, std::string())) {}

    void walk(std::span<const Operation> operations) {
        for (const Operation& operation : operations) apply(operation);
    }

    PageRuns finish(bool gid_names) && {
        PathRecords records = std::move(paths_).finish();
        PageRuns result;
        result.runs = std::move(runs_);
        result.rects = std::move(records.rects);
        result.segments = std::move(records.segments);
        result.upright_runs = upright_runs_;
        result.rotated_runs = rotated_runs_;
        result.gid_names = gid_names;
        return result;
    }

private:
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
                    graphics_ = saved_.back();
                    saved_.pop_back();
                }
                break;
            case operator_code("BT"):
                text_matrix_ = line_matrix_ = Matrix{};
                in_text_ = true;
                graphics_.render_mode = 0;
                break;
            case operator_code("ET"): in_text_ = false; break;
            case operator_code("Tf"):
                if (count < 2) break;
                if (operands[0].kind == OperandKind::Name) select(operands[0].text());
                if (operands[1].is_number()) font_size_ = *operands[1].number();
                break;
            case operator_code("TL"):
                if (count >= 1 && operands[0].is_number()) leading_ = *operands[0].number();
                break;
            case operator_code("Tc"):
                if (count >= 1 && operands[0].is_number()) graphics_.char_spacing = *operands[0].number();
                break;
            case operator_code("Tw"):
                if (count >= 1 && operands[0].is_number()) graphics_.word_spacing = *operands[0].number();
                break;
            case operator_code("Tr"):
                if (count >= 1 && operands[0].is_number()) graphics_.render_mode = to_render_mode(*operands[0].number());
                break;
            case operator_code("Td"):
                if (count >= 2) move_line(operands[0].number_or(0), operands[1].number_or(0));
                break;
            case operator_code("TD"):
                if (count >= 2) {
                    const float ty = operands[1].number_or(0);
                    move_line(operands[0].number_or(0), ty);
                    leading_ = -ty;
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
                if (count >= 1) quote_show(operands[0]);
                break;
            case operator_code("TJ"):
                if (count >= 1 && in_text_ && operands[0].kind == OperandKind::Array) show_array(operands[0].items());
                break;
            case operator_code("Do"):
                if (count >= 1) paint(operands[0]);
                break;
            case operator_code("BMC"): marked_.push_back({}); break;
            case operator_code("BDC"): begin_marked_content(operands); break;
            case operator_code("EMC"): end_marked_content(); break;
            default: paths_.apply(operation.op, operands, graphics_.ctm); break;
        }
    }

    void move_line(float tx, float ty) {
        line_matrix_.e = line_matrix_.e + tx * line_matrix_.a + ty * line_matrix_.c;
        line_matrix_.f = line_matrix_.f + tx * line_matrix_.b + ty * line_matrix_.d;
        text_matrix_ = line_matrix_;
    }

    void next_line() {
        const float leading = leading_ != 0.0F ? leading_ : 1.2F * font_size_;
        line_matrix_.e = line_matrix_.e - leading * line_matrix_.c;
        line_matrix_.f = line_matrix_.f - leading * line_matrix_.d;
        text_matrix_ = line_matrix_;
    }

    void advance(float w) { advance_text_matrix(text_matrix_, w); }

    bool shown() const { return graphics_.render_mode != 3 || include_invisible_; }

    // Pages often switch between a few fonts of their resources many times:
    // each of those is selected from the tables once. Any other name (none
    // of the resources) is selected afresh each time.
    // The current font's name is valid UTF-8 (names are read as such), so a
    // name whose bytes equal it selects it again: the most common "Tf" costs
    // neither a conversion nor a lookup.
    void select(std::string_view raw_name) {
        if (raw_name == font_.name) return;
        std::string name = quorvane::utf8_lossy(raw_name);
        if (name == font_.name) return;
        if (const auto found = selections_.find(name); found != selections_.end()) {
            font_ = found->second;
            return;
        }
        font_ = select_font(fonts_, std::move(name));
        if (fonts_.styles.contains(font_.name)) selections_.emplace(font_.name, font_);
    }

    const FontWidths* current_widths() const { return font_.widths; }

    std::optional<std::string> decode(const Operand& operand) {
        std::optional<std::string> text = decode_shown_string(operand, font_, forms_.table, forms_.cache);
        if (text && graphics_.char_spacing >= wide_char_spacing * font_size_ && font_size_ > 0.0F)
            return spread_characters(*text);
        return text;
    }

    void count_orientation(const Matrix& rendering) {
        if (std::abs(rendering.a) >= std::abs(rendering.b)) {
            ++upright_runs_;
        } else {
            ++rotated_runs_;
        }
    }

    std::optional<std::int64_t> innermost_mcid() const {
        for (auto entry = marked_.rbegin(); entry != marked_.rend(); ++entry) {
            if (entry->mcid) return entry->mcid;
        }
        return std::nullopt;
    }

    void push_run(std::string text, const Matrix& rendering, float x, float y, float width,
                  std::optional<std::int64_t> mcid) {
        TextItem run = make_text_run(std::move(text), font_, rendering, font_size_, x, y, width, page_);
        run.mcid = mcid;
        runs_.push_back(std::move(run));
    }

    void record_first_show() {
        if (!span_shown_) {
            first_show_ = text_matrix_;
            span_shown_ = true;
        }
    }

    void show_string(const Operand& operand) {
        const FontWidths* widths = current_widths();
        std::optional<float> w;
        if (widths != nullptr && operand.kind == OperandKind::String)
            w = shown_string_width(operand.text(), *widths, font_size_, graphics_.char_spacing,
                                   graphics_.word_spacing);
        if (in_actual_text_) {
            record_first_show();
            if (w) advance(*w);
            return;
        }
        if (!shown()) {
            if (w) advance(*w);
            return;
        }
        std::optional<std::string> text = decode(operand);
        if (!text) return;
        const Matrix rendering = multiply_matrix(text_matrix_, graphics_.ctm);
        count_orientation(rendering);
        float width = 0.0F;
        if (w) {
            advance(*w);
            width = advance_length(*w, rendering);
        }
        if (quorvane::is_unicode_blank(*text)) return;
        push_run(std::move(*text), rendering, rendering.e, rendering.f, width, innermost_mcid());
    }

    void quote_show(const Operand& operand) {
        if (!shown() || in_actual_text_) return;
        std::optional<std::string> text = decode(operand);
        if (!text || quorvane::is_unicode_blank(*text)) return;
        const Matrix rendering = multiply_matrix(text_matrix_, graphics_.ctm);
        count_orientation(rendering);
        push_run(std::move(*text), rendering, rendering.e, rendering.f, 0.0F, innermost_mcid());
    }

    void show_array(std::span<const Operand> elements) {
        if (in_actual_text_) record_first_show();
        const FontWidths* widths = current_widths();
        ShowArrayOptions options;
        options.widths = widths;
        options.font_size = font_size_;
        options.char_spacing = graphics_.char_spacing;
        options.word_spacing = graphics_.word_spacing;
        options.suppressed = !shown() || in_actual_text_;
        options.wider_after_capitals = true;
        split_shown_array(elements, options, [this](const Operand& operand) { return decode(operand); }, shown_array_);
        if (!shown_array_.pieces.empty()) {
            const Matrix rendering = multiply_matrix(text_matrix_, graphics_.ctm);
            count_orientation(rendering);
            const std::optional<std::int64_t> mcid = innermost_mcid();
            for (ShownPiece& piece : shown_array_.pieces) {
                const PlacedPiece placed =
                    place_shown_piece(piece, text_matrix_, graphics_.ctm, rendering, widths != nullptr);
                push_run(std::move(piece.text), rendering, placed.origin.x, placed.origin.y, placed.width, mcid);
            }
        }
        if (widths != nullptr) advance(shown_array_.advance);
    }

    void paint(const Operand& name) {
        if (name.kind != OperandKind::Name) return;
        const auto found = xobjects_.find(quorvane::utf8_lossy(name.text()));
        if (found == xobjects_.end() || found->second.kind != XObjectKind::Kind::Form) return;
        interpret_form_xobject(forms_, found->second.form, graphics_.ctm, 0, runs_);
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
            if (const Operand* text = properties.find("ActualText");
                text != nullptr && text->kind == OperandKind::String)
                entry.actual_text = decode_text_string(text->text());
            return;
        }
        if (properties.kind != OperandKind::Reference || properties.integer < 0 ||
            properties.integer > std::numeric_limits<std::uint32_t>::max())
            return;
        const std::optional<Object> object = document_.object(
            ObjectId{static_cast<std::uint32_t>(properties.integer), static_cast<std::uint16_t>(properties.size)});
        if (!object || !object->is_dictionary()) return;
        const Object mcid = object->get("MCID");
        if (mcid.is_integer()) entry.mcid = mcid.as_integer();
        if (auto text = object->get("ActualText").as_string()) entry.actual_text = decode_text_string(*text);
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
                push_run(std::move(*entry.actual_text), rendering, rendering.e, rendering.f, width,
                         entry.mcid ? entry.mcid : innermost_mcid());
            }
        }
        in_actual_text_ = false;
        for (const MarkedContentEntry& open : marked_) in_actual_text_ = in_actual_text_ || open.actual_text.has_value();
        span_pending_ = false;
        span_shown_ = false;
    }

    const Document& document_;
    const FontTables& fonts_;
    const XObjectMap& xobjects_;
    FormContext& forms_;
    bool include_invisible_;
    std::uint32_t page_;
    PathCollector paths_;

    GraphicsState graphics_;
    std::vector<GraphicsState> saved_;
    SelectedFont font_;
    std::unordered_map<std::string, SelectedFont> selections_;  // of the resources' fonts
    float font_size_ = 12.0F;
    float leading_ = 0.0F;
    Matrix text_matrix_;
    Matrix line_matrix_;
    bool in_text_ = false;

    std::vector<MarkedContentEntry> marked_;
    bool in_actual_text_ = false;
    bool span_pending_ = false;
    bool span_shown_ = false;
    Matrix span_start_;
    Matrix first_show_;

    std::uint32_t upright_runs_ = 0;
    std::uint32_t rotated_runs_ = 0;
    std::vector<TextItem> runs_;
    ShownArray shown_array_;  // the pieces of the last "TJ" array; its storage serves every array
};

}  // namespace

bool turn_rotated_page(PageRuns& page) {
    const std::uint64_t upright = page.upright_runs;
    const std::uint64_t rotated = page.rotated_runs;
    if (page.runs.size() < 2 || (upright == 0 && rotated == 0) || 3 * rotated < 2 * (upright + rotated)) return false;
    for (TextItem& run : page.runs) {
        const float x = run.x;
        run.x = run.y;
        run.y = -x;
        if (run.width < 0.5F) run.width = static_cast<float>(count_characters(run.text)) * run.font_size * 0.5F;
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
    return true;
}

std::expected<PageRuns, quorvane::InspectError> walk_page_content(const Document& document, ObjectId page,
                                                                  std::uint32_t page_number,
                                                                  const FontDecoderTable& table,
                                                                  bool include_invisible, const BcmapsDir& bcmaps,
                                                                  FormCache& forms, FontCache& font_cache) {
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
    FormContext context{document, table, bcmaps, cache, forms, font_cache, page_number};
    PageWalker walker(document, fonts, xobjects, context, include_invisible, page_number);
    walker.walk(setup->operations.operations());
    PageRuns runs = std::move(walker).finish(fonts.differences.has_gid_glyph_names);
    if (const auto& fault = setup->operations.fault()) runs.content_fault = fault->message;
    return runs;
}

std::expected<PageContent, quorvane::InspectError> interpret_page_content(
    const Document& document, ObjectId page, std::uint32_t page_number, const FontDecoderTable& table,
    bool include_invisible, const BcmapsDir& bcmaps, FormCache& forms,
    FontCache& font_cache) {
    auto walked = walk_page_content(document, page, page_number, table, include_invisible, bcmaps, forms, font_cache);
    if (!walked) return std::unexpected(std::move(walked.error()));
    PageContent content;
    content.rotated = turn_rotated_page(*walked);
    content.gid_names = walked->gid_names;
    content.content_fault = std::move(walked->content_fault);
    content.rects = std::move(walked->rects);
    content.segments = std::move(walked->segments);
    content.items = assemble_words(std::move(walked->runs));
    return content;
}

}  // namespace folioscope

#include "pdf/content/form_xobjects.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "pdf/content/text_runs.hpp"
#include "pdf/content/word_assembly.hpp"

namespace folioscope {
namespace {

void add_xobject(const std::string& name, const Object& value, XObjectMap& map) {
    if (!value.is_reference() || !value.is_stream()) return;
    const Object subtype = value.get("Subtype");
    if (subtype.is_name("Form")) {
        map.insert_or_assign(quorvane::utf8_lossy(name), XObjectKind{XObjectKind::Kind::Form, *value.reference_id()});
    } else if (subtype.is_name("Image")) {
        map.insert_or_assign(quorvane::utf8_lossy(name), XObjectKind{XObjectKind::Kind::Image, {}});
    }
}

float number_or(const Object& object, float fallback) {
    if (auto value = object.as_number()) return static_cast<float>(*value);
    return fallback;
}

Matrix form_matrix(const Object& stream) {
    const Object matrix = stream.get("Matrix");
    if (!matrix.is_array() || matrix.size() < 6) return Matrix{};
    return Matrix{number_or(matrix.at(0), 1.0F), number_or(matrix.at(1), 0.0F), number_or(matrix.at(2), 0.0F),
                  number_or(matrix.at(3), 1.0F), number_or(matrix.at(4), 0.0F), number_or(matrix.at(5), 0.0F)};
}

std::optional<FormSetup> build_form_setup(const Document& document, ObjectId id, const FontDecoderTable& table,
                                          const BcmapsDir& bcmaps, FontCache& font_cache) {
    const std::optional<Object> stream = document.object(id);
    if (!stream || !stream->is_stream()) return std::nullopt;
    std::string bytes;
    if (auto decoded = document.decoded_stream_data(*stream)) {
        bytes = std::move(*decoded);
    } else if (auto stored = document.stored_stream_data(*stream)) {
        bytes = std::move(*stored);
    } else {
        return std::nullopt;
    }
    FormSetup setup;
    setup.operations = tokenize_content(std::move(bytes));
    setup.matrix = form_matrix(*stream);
    const Object resources = stream->get("Resources");
    if (resources.is_dictionary()) {
        const Object font_dictionary = resources.get("Font");
        FontResources fonts;
        if (font_dictionary.is_dictionary()) {
            for (auto& [name, font] : font_dictionary.entries()) {
                if (font.is_dictionary()) fonts.emplace_back(name, font);
            }
        }
        PageSetup tables;
        fill_font_tables(document, std::move(fonts), bcmaps, tables, font_cache);
        setup.fonts = font_tables_of(tables, document, table, bcmaps, font_cache);
        collect_xobjects(document, resources, setup.xobjects);
    }
    return setup;
}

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

// The reduced interpreter of one form's content.
class FormWalker {
public:
    FormWalker(FormContext& context, const FormSetup& setup, const Matrix& ctm, std::uint8_t depth,
               std::vector<TextItem>& items)
        : context_(context),
          setup_(setup),
          ctm_(ctm),
          depth_(depth),
          items_(items),
          font_(select_font(setup.fonts, std::string())) {}

    void walk() {
        for (const Operation& operation : setup_.operations.operations()) {
            if (context_.work_left == 0) return;
            --context_.work_left;
            apply(operation);
        }
    }

private:
    void apply(const Operation& operation) {
        const std::span<const Operand> operands = operation.operands;
        const std::size_t count = operands.size();
        switch (operator_code(operation.op)) {
            case operator_code("cm"):
                if (count >= 6) {
                    const Matrix m{operands[0].number_or(0), operands[1].number_or(0), operands[2].number_or(0),
                                   operands[3].number_or(0), operands[4].number_or(0), operands[5].number_or(0)};
                    ctm_ = multiply_matrix(m, ctm_);
                }
                break;
            case operator_code("q"): saved_.push_back(ctm_); break;
            case operator_code("Q"):
                if (!saved_.empty()) {
                    ctm_ = saved_.back();
                    saved_.pop_back();
                }
                break;
            case operator_code("BT"):
                text_matrix_ = Matrix{};
                in_text_ = true;
                break;
            case operator_code("ET"): in_text_ = false; break;
            case operator_code("Tf"):
                if (count < 2) break;
                if (operands[0].kind == OperandKind::Name) select(operands[0].text());
                font_size_ = operands[1].number_or(12.0F);
                break;
            case operator_code("Td"):
            case operator_code("TD"):
                if (count >= 2) {
                    const float tx = operands[0].number_or(0);
                    const float ty = operands[1].number_or(0);
                    text_matrix_.e = text_matrix_.e + tx * text_matrix_.a + ty * text_matrix_.c;
                    text_matrix_.f = text_matrix_.f + tx * text_matrix_.b + ty * text_matrix_.d;
                }
                break;
            case operator_code("Tm"):
                if (count >= 6)
                    text_matrix_ = Matrix{operands[0].number_or(1), operands[1].number_or(0), operands[2].number_or(0),
                                          operands[3].number_or(1), operands[4].number_or(0), operands[5].number_or(0)};
                break;
            case operator_code("rg"):
                if (count >= 3) white_fill_ = all_numbers_above(operands, 3, 0.95F);
                break;
            case operator_code("g"):
                if (count >= 1 && operands[0].is_number()) white_fill_ = *operands[0].number() > 0.95F;
                break;
            case operator_code("k"):
                if (count >= 4) white_fill_ = all_numbers_below(operands, 4, 0.05F);
                break;
            case operator_code("sc"):
            case operator_code("scn"): set_fill_from_components(operands); break;
            case operator_code("Do"):
                if (count >= 1) paint(operands[0]);
                break;
            case operator_code("Tj"):
                if (count >= 1 && in_text_) show_string(operands[0]);
                break;
            case operator_code("TJ"):
                if (count >= 1 && in_text_ && operands[0].kind == OperandKind::Array) show_array(operands[0].items());
                break;
            default: break;
        }
    }

    void set_fill_from_components(std::span<const Operand> operands) {
        std::vector<float> numbers;
        for (const Operand& operand : operands) {
            if (operand.is_number()) numbers.push_back(*operand.number());
            if (numbers.size() > 4) break;
        }
        if (numbers.size() == 3) {
            white_fill_ = std::all_of(numbers.begin(), numbers.end(), [](float v) { return v > 0.95F; });
        } else if (numbers.size() == 4) {
            white_fill_ = std::all_of(numbers.begin(), numbers.end(), [](float v) { return v < 0.05F; });
        } else {
            white_fill_ = false;
        }
    }

    void paint(const Operand& name) {
        if (name.kind != OperandKind::Name || depth_ >= form_depth_limit) return;
        const auto found = setup_.xobjects.find(quorvane::utf8_lossy(name.text()));
        if (found == setup_.xobjects.end() || found->second.kind != XObjectKind::Kind::Form) return;
        interpret_form_xobject(context_, found->second.form, ctm_, static_cast<std::uint8_t>(depth_ + 1), items_);
    }

    // As on the page: bytes equal to the current font's (valid UTF-8) name
    // select it again without a conversion.
    void select(std::string_view raw_name) {
        if (raw_name == font_.name) return;
        std::string name = quorvane::utf8_lossy(raw_name);
        if (name != font_.name) font_ = select_font(setup_.fonts, std::move(name));
    }

    const FontWidths* current_widths() const { return font_.widths; }

    std::optional<std::string> decode(const Operand& operand) {
        return decode_shown_string(operand, font_, context_.table, context_.cache);
    }

    void advance(float w) { advance_text_matrix(text_matrix_, w); }

    void show_string(const Operand& operand) {
        const FontWidths* widths = current_widths();
        const bool measured = widths != nullptr && operand.kind == OperandKind::String;
        const float w = measured ? shown_string_width(operand.text(), *widths, font_size_, 0, 0) : 0.0F;
        if (white_fill_) {
            if (measured) advance(w);
            return;
        }
        std::optional<std::string> text = decode(operand);
        if (!text) return;
        const Matrix rendering = multiply_matrix(text_matrix_, ctm_);
        float width = 0.0F;
        if (measured) {
            width = advance_length(w, rendering);
            advance(w);
        }
        if (quorvane::is_unicode_blank(*text)) return;
        items_.push_back(make_text_run(std::move(*text), font_, rendering, font_size_, rendering.e, rendering.f,
                                       width, context_.page));
    }

    void show_array(std::span<const Operand> elements) {
        const FontWidths* widths = current_widths();
        ShowArrayOptions options;
        options.widths = widths;
        options.font_size = font_size_;
        options.suppressed = white_fill_;
        split_shown_array(elements, options, [this](const Operand& operand) { return decode(operand); }, shown_);
        const Matrix rendering = multiply_matrix(text_matrix_, ctm_);
        for (ShownPiece& piece : shown_.pieces) {
            const PlacedPiece placed = place_shown_piece(piece, text_matrix_, ctm_, rendering, widths != nullptr);
            items_.push_back(make_text_run(std::move(piece.text), font_, rendering, font_size_, placed.origin.x,
                                           placed.origin.y, placed.width, context_.page));
        }
        if (widths != nullptr) advance(shown_.advance);
    }

    FormContext& context_;
    const FormSetup& setup_;
    Matrix ctm_;
    std::uint8_t depth_;
    std::vector<TextItem>& items_;
    std::vector<Matrix> saved_;
    Matrix text_matrix_;
    SelectedFont font_;
    float font_size_ = 12.0F;
    bool in_text_ = false;
    bool white_fill_ = false;
    ShownArray shown_;  // the pieces of the last "TJ" array; its storage serves every array
};

}  // namespace

void collect_xobject_entries(const std::vector<std::pair<std::string, Object>>& entries, XObjectMap& map) {
    for (const auto& [name, value] : entries) add_xobject(name, value, map);
}

void collect_xobjects(const Document&, const Object& resources, XObjectMap& map) {
    const Object xobjects = resources.get("XObject");
    if (!xobjects.is_dictionary()) return;
    collect_xobject_entries(xobjects.entries(), map);
}

std::shared_ptr<const FormSetup> FormCache::setup(const Document& document, ObjectId form,
                                                  const FontDecoderTable& table, const BcmapsDir& bcmaps,
                                                  FontCache& fonts) {
    if (auto found = setups_.find(form); found != setups_.end()) return found->second;
    std::optional<FormSetup> built = build_form_setup(document, form, table, bcmaps, fonts);
    std::shared_ptr<const FormSetup> setup;
    if (built) {
        held_bytes_ += built->operations.held_bytes();
        setup = std::make_shared<const FormSetup>(std::move(*built));
    }
    setups_.emplace(form, setup);
    return setup;
}

void FormCache::start_page() {
    if (held_bytes_ <= form_cache_bytes) return;
    setups_.clear();
    held_bytes_ = 0;
}

void interpret_form_xobject(FormContext& context, ObjectId form, const Matrix& parent_ctm, std::uint8_t depth,
                            std::vector<TextItem>& items) {
    if (context.work_left == 0) return;
    --context.work_left;  // every painting costs something, even of an empty form
    const std::shared_ptr<const FormSetup> setup =
        context.forms.setup(context.document, form, context.table, context.bcmaps, context.fonts);
    if (setup == nullptr || setup->operations.operations().empty()) return;
    FormWalker walker(context, *setup, multiply_matrix(setup->matrix, parent_ctm), depth, items);
    walker.walk();
}

}  // namespace folioscope

#include "content/text_runs.hpp"

#include <algorithm>
#include <cmath>

#include "core/unicode_text.hpp"
#include "content/control_characters.hpp"
#include "content/nfkc.hpp"
#include "content/word_assembly.hpp"
#include "text/char_classes.hpp"
#include "text/char_counts.hpp"

namespace folioscope {
namespace {

// The widest gap, in thousandths of the font size, that an array may hold
// between two words without a space: the gap that parts two runs into words
// (0.13 of the size). A font whose space is wide or not known (a CID font
// whose code 32 is a letter, with no space glyph at all) would otherwise
// glue words set apart only by their positions.
constexpr float kMaxSpaceUnits = 130.0F;

// Whether the text holds two characters or more: strings of several
// characters on both sides of a gap after capitals are words set close, not
// letters spaced apart.
bool holds_several_chars(std::string_view text) { return char_count(text) >= 2; }

bool is_ascii_capital(char c) { return c >= 'A' && c <= 'Z'; }

bool ends_with_two_capitals(const std::string& text) {
    const std::size_t n = text.size();
    return n >= 2 && is_ascii_capital(text[n - 1]) && is_ascii_capital(text[n - 2]);
}

// Room for the rest of a piece's text: the bytes of the strings from
// `from` up to the next gap wide enough to close the piece, and a space for
// each element between. Made at once, the piece's text does not grow string
// by string; kept to the piece, it stays within the array's own size.
std::size_t piece_room(std::span<const Operand> elements, std::size_t from, float wide_gap) {
    std::size_t room = 0;
    for (std::size_t index = from; index < elements.size(); ++index) {
        const Operand& element = elements[index];
        if (element.kind == OperandKind::String) room += element.text().size();
        else if (element.is_number() && *element.number() < -wide_gap) break;
        ++room;
    }
    return room;
}

// A string shown with word spacing wider than a column gap (a table row
// set as one string, its cells parted by spaces that "Tw" widens) is cut
// after each space, and the word spacing becomes a gap between the cuts,
// as if the array had been written with its cells' gaps. Only single-byte
// fonts: word spacing applies to their code 32 alone.
std::vector<Operand> word_spacing_as_gaps(std::span<const Operand> elements, float gap) {
    std::vector<Operand> spread;
    spread.reserve(elements.size());
    for (const Operand& element : elements) {
        if (element.kind != OperandKind::String) {
            spread.push_back(element);
            continue;
        }
        const std::string_view bytes = element.text();
        std::size_t from = 0;
        while (from < bytes.size()) {
            const std::size_t space = bytes.find(' ', from);
            const std::size_t end = space == std::string_view::npos ? bytes.size() : space + 1;
            Operand cut = element;
            cut.bytes = bytes.data() + from;
            cut.size = static_cast<std::uint32_t>(end - from);
            spread.push_back(cut);
            if (space != std::string_view::npos) {
                Operand widened;
                widened.kind = OperandKind::Real;
                widened.real = gap;
                spread.push_back(widened);
            }
            from = end;
        }
    }
    return spread;
}

Operand real_operand(float value) {
    Operand real;
    real.kind = OperandKind::Real;
    real.real = value;
    return real;
}

Operand cut_of(const Operand& element, std::size_t from, std::size_t to) {
    Operand cut = element;
    cut.bytes = element.text().data() + from;
    cut.size = static_cast<std::uint32_t>(to - from);
    return cut;
}

// The byte ranges of a string's runs of textless codes, and how many codes
// those runs hold.
struct TextlessRuns {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t codes = 0;
};

TextlessRuns textless_runs(std::string_view bytes, const TextlessCodes& textless) {
    TextlessRuns runs;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto code = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                                     static_cast<unsigned char>(bytes[at + 1]));
        if (!textless.contains(code)) continue;
        ++runs.codes;
        if (!runs.ranges.empty() && runs.ranges.back().second == at) runs.ranges.back().second = at + 2;
        else runs.ranges.emplace_back(at, at + 2);
    }
    return runs;
}

// Appends the string cut at its runs of textless codes that move the pen,
// each such run a gap in thousandths of the font size; tells whether it cut
// anything. A string of an odd length reads its bytes as codes of their own
// first, and a string whose textless codes are more than half of its codes
// reads as no text through the font's maps: both are left whole.
bool append_cut_at_textless_codes(const Operand& element, const TextlessCodes& textless,
                                  const ShowArrayOptions& options, std::vector<Operand>& out) {
    const std::string_view bytes = element.text();
    if (bytes.size() % 2 != 0) return false;
    const TextlessRuns runs = textless_runs(bytes, textless);
    if (runs.codes == 0 || runs.codes > bytes.size() / 2 / 2) return false;
    const std::size_t first_out = out.size();
    std::size_t from = 0;
    bool cut = false;
    for (const auto& [begin, end] : runs.ranges) {
        const float room = shown_string_width(bytes.substr(begin, end - begin), *options.widths, options.font_size,
                                              options.char_spacing, options.word_spacing);
        if (!(room > 0.0F)) continue;  // no room left between the glyphs around it
        if (begin > from) out.push_back(cut_of(element, from, begin));
        out.push_back(real_operand(-room * 1000.0F / options.font_size));
        from = end;
        cut = true;
    }
    if (!cut) {
        out.resize(first_out);
        return false;
    }
    if (from < bytes.size()) out.push_back(cut_of(element, from, bytes.size()));
    return true;
}

// The cuts that stand for a string of a two-byte font, when some of its
// glyphs read as no text: the string cut at them, or, when all of them do
// and the string decodes to nothing, one gap as wide as the string.
bool cut_at_textless_codes(const Operand& element, const std::optional<std::string>& text,
                           const TextlessCodes& textless, const ShowArrayOptions& options, std::vector<Operand>& cuts) {
    cuts.clear();
    if (textless_codes_as_gaps(element, textless, options, cuts)) return true;
    if (text || !reads_as_room(element, textless, options)) return false;
    const float room = shown_string_width(element.text(), *options.widths, options.font_size, options.char_spacing,
                                          options.word_spacing);
    cuts.push_back(real_operand(-room * 1000.0F / options.font_size));
    return true;
}

}  // namespace

bool reads_as_room(const Operand& element, const TextlessCodes& textless, const ShowArrayOptions& options) {
    if (element.kind != OperandKind::String || options.widths == nullptr || !options.widths->is_cid ||
        !(options.font_size > 0.0F))
        return false;
    const std::string_view bytes = element.text();
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
    return textless_runs(bytes, textless).codes == bytes.size() / 2 &&
           shown_string_width(bytes, *options.widths, options.font_size, options.char_spacing, options.word_spacing) >
               0.0F;
}

bool textless_codes_as_gaps(const Operand& element, const TextlessCodes& textless, const ShowArrayOptions& options,
                            std::vector<Operand>& out) {
    const FontWidths* widths = options.widths;
    if (element.kind != OperandKind::String || widths == nullptr || !widths->is_cid ||
        !(options.font_size > 0.0F) || textless.empty())
        return false;
    return append_cut_at_textless_codes(element, textless, options, out);
}

float advance_length(float advance, const Matrix& rendering) {
    return std::abs(advance) * std::hypot(rendering.a, rendering.b);
}

void advance_text_matrix(Matrix& text_matrix, float advance) {
    text_matrix.e = text_matrix.e + advance * text_matrix.a;
    text_matrix.f = text_matrix.f + advance * text_matrix.b;
}

float vertical_string_advance(std::string_view bytes, const FontWidths& font, float font_size, float char_spacing) {
    const std::size_t codes = code_count(bytes, font);
    const float per_code = char_spacing + font_size * static_cast<float>(font.vertical_advance) * font.scale;
    return per_code * static_cast<float>(codes);
}

void advance_text_matrix_down(Matrix& text_matrix, float advance) {
    text_matrix.e = text_matrix.e - advance * text_matrix.c;
    text_matrix.f = text_matrix.f - advance * text_matrix.d;
}

PlacedPiece place_shown_piece(const ShownPiece& piece, const Matrix& text_matrix, const Matrix& ctm,
                              const Matrix& rendering, bool measured) {
    const float ox = text_matrix.e + piece.start * text_matrix.a;
    const float oy = text_matrix.f + piece.start * text_matrix.b;
    PlacedPiece placed;
    placed.origin = transform_point(ctm, ox, oy);
    placed.width = measured ? advance_length(piece.end - piece.start, rendering) : 0.0F;
    return placed;
}

bool sets_glyphs_apart(float char_spacing, float font_size) {
    return font_size > 0.0F && char_spacing >= 0.5F * font_size;
}

namespace {

// An adjustment that takes back at least this share of the spacing after a
// glyph pulls it back.
constexpr float kPullBackShare = 0.9F;

// Whether the array is shown under spacing that sets glyphs apart and some
// adjustment in it pulls that spacing back (a spreadsheet's writer placing
// a row's figures so).
bool pulls_spacing_back(std::span<const Operand> elements, const ShowArrayOptions& options) {
    if (!sets_glyphs_apart(options.char_spacing, options.font_size)) return false;
    const float spacing = options.char_spacing * 1000.0F / options.font_size;
    return std::any_of(elements.begin(), elements.end(), [&](const Operand& element) {
        return element.is_number() && *element.number() >= kPullBackShare * spacing;
    });
}

}  // namespace

float rendered_font_size(const Matrix& rendering, float font_size) {
    const float first = std::sqrt(rendering.a * rendering.a + rendering.b * rendering.b);
    const float second = std::sqrt(rendering.c * rendering.c + rendering.d * rendering.d);
    const float larger = std::isnan(first) || std::isnan(second) ? first : std::max(first, second);
    return larger * font_size;
}

TextItem make_text_run(std::string decoded, const SelectedFont& font, const Matrix& rendering, float font_size,
                       float x, float y, float width, std::uint32_t page) {
    TextItem item;
    item.text = without_control_characters(nfkc_normalize_shown(std::move(decoded)));
    item.font = font.name;
    item.kind = TextItemKind::Text;
    item.x = x;
    item.y = y;
    item.width = width;
    item.font_size = rendered_font_size(rendering, font_size);
    item.height = item.font_size;
    item.page = page;
    item.bold = font.style.bold;
    item.italic = font.style.italic;
    item.monospace = font.style.monospace;
    item.across = std::abs(rendering.b) > std::abs(rendering.a);
    return item;
}

void split_shown_array(std::span<const Operand> elements, const ShowArrayOptions& options,
                       const std::function<std::optional<std::string>(const Operand&)>& decode, ShownArray& result) {
    const FontWidths* widths = options.widths;
    const float font_space_units =
        widths != nullptr
            ? std::max(static_cast<float>(widths->space_width) * widths->scale * 1000.0F * 0.4F, 80.0F)
            : 120.0F;
    const float space_units = std::min(font_space_units, kMaxSpaceUnits);
    result.pieces.clear();
    const float wide_gap = 4.0F * font_space_units;
    // Word spacing in thousandths of the font size, as the array's gaps are
    // written (negative: to the right).
    const float word_gap = options.font_size > 0.0F ? -options.word_spacing * 1000.0F / options.font_size : 0.0F;
    std::vector<Operand> spread;
    ShowArrayOptions measured = options;
    if (widths != nullptr && !widths->is_cid && word_gap < -wide_gap) {
        spread = word_spacing_as_gaps(elements, word_gap);
        elements = spread;
        measured.word_spacing = 0.0F;
    }
    // An array that pulls wide spacing back after its glyphs places them by
    // its adjustments (a spreadsheet's writer sets a row's figures so): the
    // room after a string's last glyph is the spacing and the adjustment
    // after it, the gap a reader sees, in thousandths of the font size
    // (negative: to the right). Between two figures that gap parts them as
    // any gap of its width would, and a piece ending in a figure ends at its
    // last glyph, short of the spacing. Words keep their reading; spacing
    // never pulled back is tracking, read as before.
    const bool glyphs_apart = pulls_spacing_back(elements, options);
    const float spacing_gap = glyphs_apart ? -options.char_spacing * 1000.0F / options.font_size : 0.0F;
    const float trailing_spacing = glyphs_apart ? options.char_spacing * options.horizontal_scale : 0.0F;
    bool after_glyph = false;  // the last element was a string that moved the pen
    float gap_seen = 0.0F;     // that gap as seen, judged at the next string (0: none)
    result.any_text = false;
    std::string current;
    float start = 0.0F;
    float advance = 0.0F;
    // Where the piece's last glyph ends: an adjustment after it moves the
    // pen for what follows (often back over the glyphs, to place the next
    // show), but the piece's text ends where its glyphs do.
    float text_end = 0.0F;
    // A gap after two capitals too narrow for the wider threshold the
    // capitals ask for: a word gap when the next text starts with a small
    // letter ("DNA" "of"); between capitals it is letter spacing ("US" "A"),
    // unless the strings on both sides hold several glyphs set close
    // ("LADEIRA" "ABAIXO"): letter spacing parts every glyph, not only
    // the strings.
    bool gap_after_capitals = false;
    // The bytes of the last string's text, which ends the piece's text
    // until the next string, and whether the string before a pending gap
    // after capitals held several characters.
    std::size_t last_string_bytes = 0;
    bool several_before_gap = false;
    // Both steps are kept inline in the loops that take them, so that the
    // piece's state stays in registers.
    // A string's text joins the piece; `room` is what the rest of the piece
    // may need (0: not known).
    auto take_string = [&](const Operand& element, std::optional<std::string>& text,
                           std::size_t room) __attribute__((always_inline)) {
        if (gap_seen < 0.0F) [[unlikely]] {
            if (text && !text->empty() && is_ascii_digit(text->front()) && !current.empty() &&
                is_ascii_digit(current.back())) {
                if (gap_seen < -wide_gap) {
                    result.pieces.push_back(ShownPiece{std::move(current), start, text_end});
                    current.clear();
                    gap_after_capitals = false;
                    start = advance;
                } else if (gap_seen < -space_units) {
                    current += ' ';
                }
            }
            gap_seen = 0.0F;
        }
        if (widths != nullptr)
            advance += shown_string_width(element.text(), *widths, options.font_size, options.char_spacing,
                                          measured.word_spacing) *
                       options.horizontal_scale;
        if (text) {
            result.any_text = true;
            if (gap_after_capitals && !text->empty() && !current.empty() && current.back() != ' ' &&
                ((text->front() >= 'a' && text->front() <= 'z') || (several_before_gap && holds_several_chars(*text))))
                current += ' ';
            gap_after_capitals = false;
            if (!text->empty()) last_string_bytes = text->size();
            if (current.empty()) {
                current = std::move(*text);  // the piece's first text is taken, not copied
                if (!current.empty() && room > 0) current.reserve(current.size() + room);
            } else {
                current += *text;
            }
        }
        if (current.empty()) start = advance;
        text_end = advance;
        if (glyphs_apart && !element.text().empty()) {
            if (!current.empty() && is_ascii_digit(current.back())) text_end -= trailing_spacing;
            after_glyph = true;
        }
    };
    // A gap of n thousandths of the font size (negative: to the right).
    auto move_by_gap = [&](float n) __attribute__((always_inline)) {
        const float d = n / -1000.0F * options.font_size * options.horizontal_scale;
        if (!options.suppressed && n < -wide_gap && !current.empty()) {
            result.pieces.push_back(ShownPiece{std::move(current), start, text_end});
            current.clear();
            gap_after_capitals = false;
            after_glyph = false;
            gap_seen = 0.0F;
            advance += d;
            start = advance;
            return;
        }
        advance += d;
        // The pen moves by the adjustment; the gap after a glyph is judged as
        // seen once the next string shows whether it parts two figures.
        if (after_glyph) {
            after_glyph = false;
            if (!options.suppressed) gap_seen = n + spacing_gap;
        }
        if (!options.suppressed && n < -space_units && !current.empty() && current.back() != ' ') {
            // After two capitals the threshold is wider.
            if (!(options.wider_after_capitals && ends_with_two_capitals(current)) || n < -1.6F * space_units)
                current += ' ';
            else {
                gap_after_capitals = true;
                const std::size_t tail = std::min(last_string_bytes, current.size());
                several_before_gap = holds_several_chars(std::string_view(current).substr(current.size() - tail));
            }
        }
        // Until the piece holds text, it starts where the next glyph is
        // painted: a gap before the first text moves the piece, so the
        // text is placed where it is drawn rather than at the gap's start.
        if (current.empty()) start = advance;
    };
    std::vector<Operand> cuts;
    for (std::size_t index = 0; index < elements.size(); ++index) {
        const Operand& element = elements[index];
        if (element.is_number()) {
            move_by_gap(*element.number());
            continue;
        }
        if (element.kind != OperandKind::String) continue;
        // Two strings in a row under spacing that sets glyphs apart stand
        // that spacing apart.
        if (after_glyph) move_by_gap(0.0F);
        const std::size_t dropped = options.dropped_codes != nullptr ? *options.dropped_codes : 0;
        std::optional<std::string> text = options.suppressed ? std::nullopt : decode(element);
        // Only a string in which a map read some code as nothing is looked
        // at for textless codes; its cuts are taken in its place.
        if (options.dropped_codes != nullptr && *options.dropped_codes != dropped && options.textless != nullptr &&
            cut_at_textless_codes(element, text, *options.textless, measured, cuts)) {
            for (const Operand& cut : cuts) {
                if (cut.is_number()) {
                    move_by_gap(*cut.number());
                    continue;
                }
                std::optional<std::string> cut_text = decode(cut);
                take_string(cut, cut_text, 0);
            }
            continue;
        }
        // A piece reaches to the next wide gap: each element is scanned by
        // one piece at most.
        const bool opens_piece = current.empty() && text && !text->empty();
        take_string(element, text, opens_piece ? piece_room(elements, index + 1, wide_gap) : 0);
    }
    if (!options.suppressed && !quorvane::is_unicode_blank(current))
        result.pieces.push_back(ShownPiece{std::move(current), start, text_end});
    result.advance = advance;
}

}  // namespace folioscope

#pragma once
// What the page and form interpreters share when they turn shown text into
// runs: the fields of a run, and the splitting of a "TJ" array into pieces
// at wide gaps.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_operations.hpp"
#include "content/font_tables.hpp"
#include "content/matrix.hpp"
#include "content/page_records.hpp"
#include "content/shown_strings.hpp"

namespace folioscope {

// A run of decoded text at (x, y); `rendering` is the text rendering matrix
// (text matrix × CTM) that gives its size. The text is NFKC-normalised.
// The font gives the run its name and style.
TextItem make_text_run(std::string decoded, const SelectedFont& font, const Matrix& rendering, float font_size,
                       float x, float y, float width, std::uint32_t page);

// The length on the page of an advance along the text line: the advance
// times the length of the rendering matrix's first row, so that text drawn
// at any angle keeps its width (not only its horizontal extent).
float advance_length(float advance, const Matrix& rendering);

// Moves the text matrix on by an advance along its first row (text space).
void advance_text_matrix(Matrix& text_matrix, float advance);

// How far a string shown in a vertical font moves the pen down its column,
// in text space: each code's vertical advance at the font size, and the
// character spacing (word spacing applies to no two-byte code).
float vertical_string_advance(std::string_view bytes, const FontWidths& font, float font_size, float char_spacing);

// Moves the text matrix down its second row (text space), as a vertical
// font advances.
void advance_text_matrix_down(Matrix& text_matrix, float advance);

// The size of text drawn with this rendering matrix and font size.
float rendered_font_size(const Matrix& rendering, float font_size);

// Whether character spacing of half an em or more sets every glyph apart by
// more than a word space: a spreadsheet's writer may show a row of figures
// so ("0" "0" "0" under wide spacing), each glyph a word of its own unless
// an adjustment after it pulls the spacing back.
bool sets_glyphs_apart(float char_spacing, float font_size);

// One piece of a "TJ" array: its text and its start and end offsets along
// the text matrix's first row, in text space.
struct ShownPiece {
    std::string text;
    float start = 0.0F;
    float end = 0.0F;
};

// The pieces of one "TJ" array. An interpreter keeps one and passes it to
// every array it splits, so the list's storage is reused.
struct ShownArray {
    std::vector<ShownPiece> pieces;
    float advance = 0.0F;  // the array's whole advance (measured only with widths)
    bool any_text = false;  // some string of the array decoded to a text
};

struct ShowArrayOptions {
    const FontWidths* widths = nullptr;  // absent: nothing is measured
    float font_size = 12.0F;
    float char_spacing = 0.0F;
    float word_spacing = 0.0F;
    float horizontal_scale = 1.0F;       // "Tz" / 100: scales every width and gap
    bool suppressed = false;             // measured only: no text, no pieces
    bool wider_after_capitals = false;   // the space threshold grows after two capitals
    // The font's codes that read as no text (absent: none are looked for),
    // and the decoding's count of codes read as nothing: only strings that
    // raise it are looked at.
    const TextlessCodes* textless = nullptr;
    const std::size_t* dropped_codes = nullptr;
};

// Where a piece of a shown array stands on the page: the origin of its first
// character (text matrix, then CTM) and its length along the line, 0 unless
// the array was measured.
struct PlacedPiece {
    Point origin;
    float width = 0.0F;
};

PlacedPiece place_shown_piece(const ShownPiece& piece, const Matrix& text_matrix, const Matrix& ctm,
                              const Matrix& rendering, bool measured);

// Appends a string of a two-byte font cut where its glyphs read as no text
// (a blank glyph, a code the maps send nowhere), the room they take on the
// line becoming a gap between the cuts (in thousandths of the font size),
// as a moved pen leaves it. A string is cut only where its glyphs move the
// pen and only when its other codes are the most, so that the string reads
// as text as a whole; tells whether it was cut.
bool textless_codes_as_gaps(const Operand& element, const TextlessCodes& textless, const ShowArrayOptions& options,
                            std::vector<Operand>& out);

// Whether a string of a two-byte font holds only codes that read as no text
// and moves the pen, so that, when it decodes to nothing, it is room on the
// line alone.
bool reads_as_room(const Operand& element, const TextlessCodes& textless, const ShowArrayOptions& options);

// Splits the elements of a "TJ" array into pieces: a gap wider than four
// spaces closes a piece, a gap wider than one space adds a space. `decode`
// gives the text of a string element (none: nothing is added; a string of
// textless codes that decodes to nothing is a gap as wide as its glyphs).
// The pieces replace what `result` held before.
void split_shown_array(std::span<const Operand> elements, const ShowArrayOptions& options,
                       const std::function<std::optional<std::string>(const Operand&)>& decode, ShownArray& result);

}  // namespace folioscope

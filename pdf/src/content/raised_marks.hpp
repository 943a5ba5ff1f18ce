#pragma once
// Raised reference marks: the small figures of a footnote reference ("7",
// "11, 12") set above the baseline of the text they follow. Raised by more
// than the few points that keep a glyph on its line, such a mark would read
// as a line of its own; these rules keep it on the line it marks.
#include <string_view>

#include "content/page_records.hpp"

namespace folioscope {

// A mark is set smaller than this share of its line's size...
inline constexpr float kMarkSizeShare = 0.75f;
// ...with its baseline above the line's by at most this share of the line's
// size (superscripts are raised by a third to a half of it).
inline constexpr float kMarkRiseShare = 0.6f;

// One to eight bytes of digits, commas and spaces holding a digit.
bool is_reference_mark_text(std::string_view text);

// The ending of an ordinal number set raised after its figures ("23" "rd",
// "1" "er"), trailing spaces aside.
bool is_ordinal_ending(std::string_view text);

// `mark` is a reference mark raised above a line of text of `line_size`
// whose baseline is `line_y`.
bool is_raised_mark_over(const TextItem& mark, float line_y, float line_size);

// `ending` is an ordinal ending raised above such a line as a mark is.
bool is_raised_ending_over(const TextItem& ending, float line_y, float line_size);

// The same, for a mark that follows a word of the line ending at
// `word_end`: it starts at most a third of the line's size inside the word's
// end and at most half of it past. A number before a line's first word
// opens a note, and one set apart from the words is a label of its own.
bool is_raised_mark_after(const TextItem& mark, float line_y, float line_size, float word_end);

// The same for an ordinal ending after a word ending at `word_end` (whose
// last character the caller checks is a figure).
bool is_raised_ending_after(const TextItem& ending, float line_y, float line_size, float word_end);

// Whether a reference mark that follows `word` is written apart from it:
// after a figure ("1900" "23"), where joined it would read as part of the
// number, or when the page sets it apart from the word's measured end; set
// close after a letter or a sign it attaches ("granting9", "2006-07.8"), as
// readers write it, and after an opening bracket always.
bool mark_stands_apart(const TextItem& word, const TextItem& mark);

}  // namespace folioscope

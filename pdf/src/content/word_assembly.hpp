#pragma once
// Words from the raw runs that a page's content shows: measuring shown
// strings, the width trusted for a run, and the assembly of runs into lines
// and words.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "content/page_records.hpp"
#include "fonts/font_widths.hpp"

namespace folioscope {

// The advance of a shown string in text space, scaled by the font size:
// char_spacing × codes + font_size × (sum of widths × scale) + word_spacing
// × codes equal to 32. The codes are those for_each_code splits the bytes
// into, each as wide as width_of_code says.
float shown_string_width(std::string_view bytes, const FontWidths& font, float font_size, float char_spacing,
                         float word_spacing);

// The width the assembly trusts for a run: its own, except that a run with
// a space whose width per character is beyond 0.85 × its size is taken as
// at most 0.6 × size per character. Unmeasured widths (0 or less) stay.
float estimated_item_width(const TextItem& item);

// The page's items from its raw runs (in content order): a run painted
// again over an earlier one (the same text and size at the same place) is
// read once; runs are grouped
// into lines (same page, y within 5 units of the line's first run, unless
// the run stands within the stretch the line covers with its baseline more
// than half a size off: a line of small type set close), each
// line ordered by x (right to left by the runs' middles for a right-to-left
// line, whose runs' texts are turned from visual into reading order; CJK
// text counts as left to right there; a right-to-left word inside a
// left-to-right line is turned into reading order too), lines from the top
// of each page down; footnote references and ordinal endings raised too far
// to share a line with the word they follow join that word's line in their
// place by x, wherever the content draws them;
// neighbouring runs of similar size merge into words, with a
// space where the gap calls for one (a smaller run lying wholly inside a
// left-to-right word follows it instead of cutting it; on a right-to-left
// line the gap runs
// from the next run's right end to the word's left edge, and the word spans
// from its leftmost run to the right end of its first); small digit runs
// right after a word (footnote marks) are attached to it (after a figure
// or a sign only when raised, with a space when set apart or after a
// figure), and a raised ordinal ending to the figures before it; a dot leader
// (four full stops or more) is set apart from the text on either side.
// `turned`: the page was turned to bring its text upright (text reading up
// or down the page, vertical writing, upside-down text); its lines also take runs
// within half their size, as the glyphs of a column in vertical writing
// stand within the column's width of one another.
std::vector<TextItem> assemble_words(std::vector<TextItem> runs, bool turned = false);

}  // namespace folioscope

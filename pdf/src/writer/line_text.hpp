#pragma once
// The text of one layout line: item texts joined with a space only where the
// geometry, the sizes and the characters at the boundary show a word break,
// optionally with Markdown emphasis around bold and italic runs.
#include <string>
#include <string_view>

#include "layout/layout_records.hpp"

namespace folioscope {

// The line's text. With both switches off the untrimmed item texts are joined
// as they are; with either on, items are trimmed, blank ones skipped and
// bold runs wrapped in "**", italic runs in "*".
std::string line_text(const TextLine& line, bool bold_markers, bool italic_markers);
// The same text with white space trimmed from both ends.
std::string trimmed_line_text(const TextLine& line, bool bold_markers, bool italic_markers);

// Whether a space goes between `prev` and the item `cur` that follows it on a
// line whose text so far is `text_so_far`.
bool needs_space_between(const TextItem& prev, const TextItem& cur, std::string_view text_so_far,
                         float word_gap_ratio);

// Font resource names beginning "C0_" or "C2_" (composite fonts of some
// producers whose items hold whole phrases).
bool has_c0_c2_font_prefix(std::string_view font);

}  // namespace folioscope

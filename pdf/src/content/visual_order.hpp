#pragma once
// Right-to-left text as a PDF shows it: glyphs are painted left to right, so
// the characters of a shown Arabic or Hebrew string decode in visual order.
// This turns such a run back into reading (logical) order.
#include <string>
#include <string_view>

#include "text/char_classes.hpp"

namespace folioscope {

// The logical order of a run of a right-to-left line, given in visual order:
// the run is read as a right-to-left paragraph by the Unicode bidirectional
// algorithm, so right-to-left letters are reversed while left-to-right
// stretches inside the run (Latin words, digits, numbers such as 12.5) keep
// their order, and mirrored characters such as brackets are swapped where
// they stand in right-to-left text. A run without a right-to-left character
// (Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic and their
// presentation forms) keeps its order; only the white space at its two ends
// trades places, as such space borders the right-to-left text of the line
// ("R " shown left of an Arabic word reads " R"). Malformed UTF-8 is read
// with U+FFFD in place of each bad sequence.
std::string visual_to_logical(std::string_view visual);

// The same for a run of a left-to-right line: the run is read as a
// left-to-right paragraph, so only its right-to-left stretches (an Arabic
// or Hebrew word shown inside Latin text) are reversed. A run without a
// right-to-left character comes back unchanged.
std::string visual_to_logical_in_left_to_right(std::string_view visual);

}  // namespace folioscope

#pragma once
// Runs shown with a font whose codes nothing verifies: a TrueType font whose
// program picks glyphs by code but names none of them, read through the
// standard encoding its dictionary names. Subset fonts of this kind often
// keep their glyphs at codes other than the encoding's, and their runs then
// read as a string of signs ("J)*.;,1);@3)"). A page's runs of such fonts
// that read so are dropped, and the page is left to OCR.
#include <cstddef>
#include <string_view>
#include <vector>

#include "content/page_records.hpp"

namespace folioscope {

// True when the text reads as signs rather than words: enough ASCII
// characters other than spaces to judge, and fewer letters and digits among
// them than other signs. Characters outside ASCII are not counted.
bool reads_as_signs(std::string_view text);

// Removes the runs at `indices` (ascending) when their text, taken together,
// reads as signs; tells whether it did.
bool drop_runs_reading_as_signs(std::vector<TextItem>& runs, const std::vector<std::size_t>& indices);

}  // namespace folioscope

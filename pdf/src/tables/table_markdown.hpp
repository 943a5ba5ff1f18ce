#pragma once
// The Markdown of a detected table: a pipe table, or one line per entry
// for a table of contents.
#include <string>

#include "tables/detected_table.hpp"

namespace folioscope {

// A contents listing writes "title<TAB>page" lines; any other table a pipe
// table whose footnote rows follow it as plain lines and whose continuation
// rows are merged into the row above. Empty, or ends with a line feed.
std::string format_table_markdown(const DetectedTable& table);

}  // namespace folioscope

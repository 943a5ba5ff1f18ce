#pragma once
// The Markdown of a detected table: a pipe table, or one line per entry
// for a table of contents. A table is first laid out as a record (its rows
// and footnotes), which a table continued on the next pages grows by, and
// written from that.
#include <string>
#include <vector>

#include "tables/detected_table.hpp"

namespace folioscope {

// Rows of one page of a pipe table, trimmed cells, and the footnote lines
// written after them.
struct TableRows {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> footnotes;
};

// A table laid out for writing: a pipe table's rows page by page (the
// first row of the first page is the header), or, with no pieces, the
// lines of a contents listing (or nothing for an empty table).
struct TableRecord {
    std::string contents;
    std::vector<TableRows> pieces;
};

// A contents listing gets "title<TAB>page" lines; any other table one piece
// whose footnote rows are kept apart and whose continuation rows are merged
// into the row above (none when no row is left).
TableRecord table_record(const DetectedTable& table);

// The pipe table (the header row followed by the separator, every piece's
// rows, each piece's footnotes after a blank line) or the listing's lines.
// Empty, or ends with a line feed.
std::string table_record_markdown(const TableRecord& record);

// The Markdown of the table's record.
std::string format_table_markdown(const DetectedTable& table);

}  // namespace folioscope

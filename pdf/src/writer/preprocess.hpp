#pragma once
// Line-list reshaping before Markdown is written: running headers and footers
// are removed and drop capitals folded into the words they begin.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "layout/layout_records.hpp"

namespace folioscope {

// Per page, the heights of the top rows of the tables written on it.
using TableTopsByPage = std::unordered_map<std::uint32_t, std::vector<float>>;

// Drops the lines whose text repeats at a stable height near the top or
// bottom of enough pages, the height measured from the nearer edge of the
// page's box in `page_boxes` (Letter when a page has none); the copies on the first page where a text occurs
// stay, and so does a line that goes on from a kept line of its page (the
// same size, one usual line step below, no gap). A page keeps them when nothing else of it would be written: no other
// line but page numbers, and it is not among `pages_with_blocks` (pages
// with tables or images). A text that stands just above a table of its page
// wherever it occurs (`table_tops`: per page, the heights of its tables' top
// rows) is the table's heading, repeated with it on each page, and stays.
// Documents of fewer than three pages come back unchanged.
std::vector<TextLine> remove_running_headers_footers(std::vector<TextLine> lines, std::uint32_t page_count,
                                                     const std::unordered_set<std::uint32_t>& pages_with_blocks = {},
                                                     const PageBoxes& page_boxes = {},
                                                     const TableTopsByPage& table_tops = {});

// The comparison text of a repeated line: white space folded to single
// spaces, one run of digits removed at each end.
std::string normalize_whitespace(std::string_view text);

// True when every character equals the first one.
bool is_repeated_char_text(std::string_view text);

// True when the text would start a Markdown heading, bullet or numbered item.
bool starts_like_markdown_block(std::string_view text);

// Folds each large one- or two-letter capital into the first later-placed
// line of its page that begins in lower case ("W" + "hen" gives "When"). A
// capital without such a line stays a line of its own.
std::vector<TextLine> merge_drop_caps(std::vector<TextLine> lines, float body_size);

}  // namespace folioscope

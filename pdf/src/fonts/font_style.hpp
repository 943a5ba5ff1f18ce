#pragma once
// Bold, italic and monospace judged from a font's name alone (the content interpreter asks
// for every text item it emits). Both lower-case the whole name with full
// Unicode case mapping and look for plain substrings, so a subset tag or any
// other prefix does not matter.
#include <string_view>

namespace folioscope {

bool is_bold_font_name(std::string_view name);
bool is_italic_font_name(std::string_view name);
// A monospace family: Courier, Consolas, Menlo, any name with "Mono", and a
// few other faces made for code.
bool is_monospace_font_name(std::string_view name);

// Whether the text holds the lower-case needle once its ASCII capitals are
// read as lower case, without a lower-case copy (font names such as "Symbol"
// or "ZapfDingbats"; for an ASCII name this is what full case mapping gives).
bool contains_ascii_lower(std::string_view text, std::string_view needle);

}  // namespace folioscope

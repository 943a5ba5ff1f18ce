#pragma once
// Bold and italic judged from a font's name alone (the content interpreter asks
// for every text item it emits). Both lower-case the whole name with full
// Unicode case mapping and look for plain substrings, so a subset tag or any
// other prefix does not matter.
#include <string_view>

namespace folioscope {

bool is_bold_font_name(std::string_view name);
bool is_italic_font_name(std::string_view name);

}  // namespace folioscope

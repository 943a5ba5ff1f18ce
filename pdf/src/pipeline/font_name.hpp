#pragma once
// The one name the fonts report lists a font under.
#include <string>
#include <string_view>

namespace folioscope {

// Trims white space, drops every leading "/" and one subset tag (six capital
// letters and "+").
std::string normalize_font_name(std::string_view name);

}  // namespace folioscope

#pragma once
// Control characters in decoded page text. A font's map may send a glyph to
// a control code (a tab, a bell, a C1 code of a single-byte code page): none
// of them is text a reader sees, so none reaches an item.
#include <string>

namespace folioscope {

// The text with every tab, line feed, vertical tab, form feed and carriage
// return made a space (a gap between words), and every other control
// character (U+0000-U+001F, U+007F, U+0080-U+009F) taken out. Text without
// one is given back as it came.
std::string without_control_characters(std::string text);

}  // namespace folioscope

#include "fonts/font_style.hpp"

#include <gtest/gtest.h>

#include <string>

namespace folioscope {
namespace {

struct StyleCase {
  std::string name;
  bool bold;
  bool italic;
};

TEST(FontStyle, JudgesBoldAndItalicFromTheName) {
  const StyleCase cases[] = {
      {"Arial-BoldMT", true, false},
      {"ABCDEF+Arial-BoldMT", true, false},  // a subset tag does not matter
      {"Futura_Bd", true, false},
      {"Foo-Black", true, false},
      {"Foo-Medium", true, false},
      {"Foo-MediumItalic", false, true},
      {"Foo-MediumOblique", true, true},
      {"Garamond-ITCBook", false, true},  // "-it" matches at the start of a longer word
      {"Helvetica", false, false},
      {"Times_Italic", false, true},
      {"MINION-SEMIBOLD", true, false},
      {"Foo-Kursiv", false, true},
      {"Foo-SLANTED", false, true},
      {"", false, false},
      {"Schrift-Fett\xC3\x9F", false, false},
      {"\xFF\xFE-Bold", true, false},  // invalid UTF-8 is tolerated
  };
  for (const StyleCase& c : cases) {
    EXPECT_EQ(is_bold_font_name(c.name), c.bold) << c.name;
    EXPECT_EQ(is_italic_font_name(c.name), c.italic) << c.name;
  }
}

TEST(FontStyle, LowerCasesBeyondAscii) {
  // Full Unicode lower-casing: the Kelvin sign lower-cases to "k" and the
  // dotted capital I to "i" followed by a combining dot.
  EXPECT_TRUE(is_italic_font_name("Foo-\xE2\x84\xAAursiv"));
  EXPECT_FALSE(is_italic_font_name("Foo-\xC4\xB0talic"));
}

}  // namespace
}  // namespace folioscope

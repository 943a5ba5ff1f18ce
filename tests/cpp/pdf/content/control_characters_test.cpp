#include <gtest/gtest.h>

#include <string>

#include "content/control_characters.hpp"

namespace folioscope {
namespace {

TEST(WithoutControlCharacters, GapsBecomeSpacesAndOtherControlsGo) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"plain text, caf\xC3\xA9", "plain text, caf\xC3\xA9"},
        {"before\tage\t75", "before age 75"},
        {"\x07" "Age-specific", "Age-specific"},
        {"Defense3 \x08", "Defense3 "},
        {"GSA \xC2\x95 OCSIT", "GSA  OCSIT"},              // C1 code taken out whole
        {"\xC2\xA0no-break \xC2\x9F\x7F", "\xC2\xA0no-break "},  // U+00A0 is text, not a control
        {"line\r\nend\x0c", "line  end "},
        {std::string("nul\0end", 7), "nulend"},
        {"\xC2", "\xC2"},  // a lone lead byte is left to the text's own repair
        // Controls past the first eight clean bytes, in a whole word of eight
        // and in the bytes after the last whole word.
        {"clean words\x07 here", "clean words here"},
        {"abcdefgh \xC2\x85 ijkl", "abcdefgh  ijkl"},
        {"0123456789abcdef\x1f", "0123456789abcdef"},
        {"eight ok\x7f", "eight ok"},
        {"caf\xC3\xA9 and na\xC3\xAFve\x0b", "caf\xC3\xA9 and na\xC3\xAFve "},
    };
    for (const Case& c : cases) EXPECT_EQ(without_control_characters(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace folioscope

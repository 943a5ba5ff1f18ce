#include "layout/text_measures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/unicode_text.hpp"

namespace folioscope {
namespace {

TEST(TrimText, TrimsUnicodeWhiteSpaceWhateverCharactersEndTheText) {
    // Ends of every kind: each ASCII byte, white space and other characters
    // beyond ASCII, and a malformed byte.
    std::vector<std::string> ends;
    for (int c = 0; c < 0x80; ++c) ends.emplace_back(1, static_cast<char>(c));
    for (const char* other : {"\u00A0", "\u0085", "\u3000", "\u2003", "\u200B", "\u00E9", "\xFF"}) ends.emplace_back(other);
    for (const auto& front : ends) {
        for (const auto& back : ends) {
            for (const std::string middle : {"", "a b", " "}) {
                const std::string text = front + middle + back;
                EXPECT_EQ(trim(text), quorvane::trim(text)) << text;
            }
        }
    }
    EXPECT_EQ(trim("\u00A0 word\t\u3000"), "word");
    EXPECT_EQ(trim("\x01word\x7F"), "\x01word\x7F");
    EXPECT_EQ(trim(" \t\n"), "");
}

}  // namespace
}  // namespace folioscope

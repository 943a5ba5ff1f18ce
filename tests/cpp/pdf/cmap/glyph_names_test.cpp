#include "cmap/glyph_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace folioscope {
namespace {

TEST(GlyphNames, TableHoldsEachNameOnceInByteOrder) {
    const auto table = glyph_list();
    EXPECT_EQ(table.size(), 4532u);
    EXPECT_TRUE(std::adjacent_find(table.begin(), table.end(), [](const auto& a, const auto& b) {
                    return !(a.name < b.name);
                }) == table.end());
}

struct NameCase {
    std::string name;
    std::optional<char32_t> expected;
};

TEST(GlyphNames, ResolvesNamesAndNameForms) {
    const NameCase cases[] = {
        // table entries of each group
        {"A", U'\u0041'}, {"a1", U'\u2701'}, {"f_f_i", U'\uFB03'}, {"C19", U'\u007E'}, {"C21", U'\u2265'},
        {"controlNULL", U'\0'}, {"Euro", U'\u20AC'}, {"afii10017", U'\u0410'}, {"radicalvertex", U'\u221A'},
        // suffixes: only the first "." counts
        {"a.sc", U'a'}, {"A.swash.alt", U'A'}, {".notdef", std::nullopt}, {"", std::nullopt},
        // multi-code-point entries of the list are left out
        {"dalethatafpatah", std::nullopt}, {"lammeemjeeminitialarabic", std::nullopt},
        // "uni" form
        {"uni0041", U'A'}, {"uni00e9", U'\u00E9'}, {"uniF041", U'A'}, {"uni0041.alt", U'A'},
        {"uni00410042", U'A'}, {"uni+041", U'A'}, {"uniD800", std::nullopt}, {"uni004", std::nullopt},
        {"uniGGGG", std::nullopt}, {"uni12", std::nullopt}, {"uni00\xC3\xA9", std::nullopt},
        // "u" form
        {"u1F600", U'\U0001F600'}, {"u+0041", U'A'}, {"u00000000041", U'A'}, {"uF041", U'\uF041'},
        {"u110000", std::nullopt}, {"uD800", std::nullopt}, {"u0041.alt", std::nullopt},
        {"u+++0041", std::nullopt}, {"u000000000000000000000000041", U'A'},
        // case-sensitive
        {"Uni0041", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(glyph_name_to_unicode(c.name), c.expected) << c.name;
    }
}

struct TextCase {
    std::string name;
    std::optional<std::string> expected;
};

TEST(GlyphNames, NamesOfSeveralCharactersGiveThemAll) {
    const TextCase cases[] = {
        // one character, as the single-character lookup gives it
        {"A", "A"}, {"a.sc", "a"}, {"uni0041", "A"}, {"uni00e9", "\u00E9"}, {"uniF041", "A"}, {"u1F600", "\U0001F600"},
        {"f_f_i", "\uFB03"}, {".notdef", std::nullopt}, {"", std::nullopt}, {"uniD800", std::nullopt},
        {"dalethatafpatah", std::nullopt},
        // "uni" with several groups: each group, up to the first that is no character
        {"uni00430044", "CD"}, {"uni00410042.sc", "AB"}, {"uni0041F042", "AB"}, {"uni0041D800", "A"},
        {"uni004100", "A"}, {"uni00410g42", "A"}, {"uni+0410042", "AB"},
        // parts joined by "_", each resolved or taken as the one character it is
        {"C_D", "CD"}, {"u0043_u0044", "CD"}, {"uni0043_uni0044", "CD"}, {"T_h_e", "The"}, {"T_1", "T1"},
        {"f_f_j.alt", "ffj"}, {"u0041.alt", "A"},
        // parts that do not all resolve: the name as it would read alone
        {"a__b", std::nullopt}, {"_x", std::nullopt}, {"x_", std::nullopt}, {"uni0041_", "A"},
        {"A_notaglyph", std::nullopt},
        // the "u" form reads one character, however many digits
        {"u00430044", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(glyph_name_to_text(c.name), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace folioscope

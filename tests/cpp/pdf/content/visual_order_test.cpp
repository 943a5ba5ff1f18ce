#include <gtest/gtest.h>

#include <string>

#include "content/visual_order.hpp"

namespace folioscope {
namespace {

TEST(VisualToLogical, TurnsRightToLeftRunsIntoReadingOrder) {
    struct Case {
        const char* name;
        std::string visual;
        std::string logical;
    } cases[] = {
        {"Arabic words", "لالخ نم", "من خلال"},
        {"Hebrew word", "ימלוג", "גולמי"},
        {"Latin letter and a year keep their order", "2024 و R ةغلب", "بلغة R و 2024"},
        {"a decimal number stays whole", "رانيد 12.5 رعسلا", "السعر 12.5 دينار"},
        {"brackets are mirrored", "(םימולהי אלל)", "(ללא יהלומים)"},
        {"a Latin word with spaces inside", "ةغلب pandas library ةبتكم", "مكتبة pandas library بلغة"},
        {"spaces before the text end up after it", "  ةلاعف", "فعالة  "},
        {"Arabic-Indic digits read left to right", "١٢٣ مقر", "رقم ١٢٣"},
        {"a single letter", "ב", "ב"},
    };
    for (const Case& c : cases) EXPECT_EQ(visual_to_logical(c.visual), c.logical) << c.name;
}

// Inside left-to-right text only the right-to-left stretches turn round.
TEST(VisualToLogical, InLeftToRightTextTurnsOnlyRightToLeftWords) {
    struct Case {
        const char* name;
        std::string visual;
        std::string logical;
    } cases[] = {
        {"an Arabic word alone", "يمرج", "جرمي"},
        {"an Arabic word between Latin words", "Jeremy is يمرج in Arabic", "Jeremy is جرمي in Arabic"},
        {"two Hebrew words keep their places", "a ימלוג b םולש c", "a גולמי b שלום c"},
        {"Latin text unchanged", "plain text 12.5", "plain text 12.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(visual_to_logical_in_left_to_right(c.visual), c.logical) << c.name;
}

TEST(VisualToLogical, KeepsTheOrderOfTextWithoutRightToLeftLetters) {
    // Read as a right-to-left paragraph "abc 123" would swap its stretches;
    // a run without right-to-left letters keeps its order, and only the
    // white space at its ends trades places.
    struct Case {
        std::string visual;
        std::string logical;
    } cases[] = {
        {"abc 123", "abc 123"}, {"R ", " R"},      {" (a) [b]\t", "\t(a) [b] "},
        {"", ""},               {"   ", "   "},  {"\xC3\x28 x", "\xC3\x28 x"},
    };
    for (const Case& c : cases) EXPECT_EQ(visual_to_logical(c.visual), c.logical) << c.visual;
}

TEST(VisualToLogical, LongRunsReadAsOneLine) {
    // Long enough to be reordered in pieces: Hebrew words reversed, numbers
    // kept, the words read from the far end.
    std::string visual;
    std::string logical;
    for (int i = 0; i < 3000; ++i) {
        const std::string word = i % 2 == 0 ? "אבג" : std::to_string(i);
        const std::string reading = i % 2 == 0 ? "גבא" : word;
        visual = visual.empty() ? word : visual + " " + word;
        logical = logical.empty() ? reading : reading + " " + logical;
    }
    EXPECT_EQ(visual_to_logical(visual), logical);
    // Opening brackets that never close make the pairing revisit each one at
    // every letter; piecewise the run stays quick and keeps its length.
    std::string brackets;
    for (int i = 0; i < 100'000; ++i) brackets += "אב 12 (cd ";
    EXPECT_EQ(visual_to_logical(brackets).size(), brackets.size());
}

TEST(VisualToLogical, MalformedBytesBecomeReplacementCharacters) {
    EXPECT_EQ(visual_to_logical("בא\xFF"), "\xEF\xBF\xBD" "אב");
}

}  // namespace
}  // namespace folioscope

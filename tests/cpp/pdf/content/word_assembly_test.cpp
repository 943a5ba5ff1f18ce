#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pdf_support/page_builders.hpp"
#include "content/word_assembly.hpp"

namespace folioscope {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

FontWidths widths_of(std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> entries, std::uint16_t default_width,
                     bool is_cid) {
    CodeWidthsBuilder builder;
    for (auto [code, width] : entries) builder.add(code, width);
    FontWidths font;
    font.widths = builder.build();
    font.default_width = default_width;
    font.is_cid = is_cid;
    return font;
}

TEST(ShownStringWidth, SumsWidthsAndSpacing) {
    FontWidths all_600 = widths_of({{65, 600}, {66, 600}, {32, 600}}, 0, false);
    FontWidths no_widths = widths_of({}, 0, false);
    FontWidths two_byte = widths_of({{0x4142, 500}}, 1000, true);
    struct Case {
        std::string bytes;
        const FontWidths* font;
        float expected;
    } cases[] = {
        {"A B", &all_600, 23.0f},     // 3 × 1 + 10 × 1.8 + 2 × 1
        {"A B", &no_widths, 5.0f},    // simple font without a width array
        {"ABC", &two_byte, 6.0f},     // one code (odd byte ignored): 1 + 10 × 0.5
        {"A", &two_byte, 0.0f},       // no code at all
        {"AB A", &two_byte, 17.0f},   // 0x4142 and 0x2041 (default 1000): 2 + 10 × 1.5
    };
    for (const Case& c : cases) EXPECT_EQ(shown_string_width(c.bytes, *c.font, 10.0f, 1.0f, 2.0f), c.expected) << c.bytes;
}

TextItem run(std::string text, float x, float y, float width, float size = 10.0f, std::uint32_t page = 1) {
    return testing_pages::text_at(std::move(text), x, y, width, size, page);
}

TEST(EstimatedItemWidth, TrustsNarrowRunsAndCapsWideOnes) {
    struct Case {
        TextItem item;
        float expected;
    } cases[] = {
        {run("a b", 0, 0, 30), 18.0f},          // 10 per character > 8.5: 10 × 3 × 0.6
        {run("ab", 0, 0, 30), 30.0f},           // no space
        {run("a \xE4\xB8\xAD", 0, 0, 30), 30.0f},  // CJK
        {run("a b", 0, 0, 24), 24.0f},          // 8 per character
        {run("a b", 0, 0, 0), 0.0f},            // unmeasured stays unmeasured
        {run("a b", 0, 0, 30, 0.0f), 30.0f},
        {run("a b", 0, 0, kInf), 18.0f},
        {run("a b", 0, 0, 30, kInf), 30.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(estimated_item_width(c.item), c.expected) << c.item.text;
    EXPECT_TRUE(std::isnan(estimated_item_width(run("a b", 0, 0, kNaN))));
    EXPECT_TRUE(std::signbit(estimated_item_width(run("a b", 0, 0, -0.0f))));
}

std::string texts(const std::vector<TextItem>& items) {
    std::string out;
    for (const TextItem& item : items) out += "[" + item.text + "]";
    return out;
}

TEST(AssembleWords, MergesRunsIntoWords) {
    struct Case {
        const char* name;
        std::vector<TextItem> runs;
        std::string expected;
    } cases[] = {
        {"close gap", {run("Hel", 0, 0, 10), run("lo", 11, 0, 10)}, "[Hello]"},
        {"space gap", {run("Hel", 0, 0, 10), run("lo", 11.5f, 0, 10)}, "[Hel lo]"},
        {"wide gap", {run("Hel", 0, 0, 10), run("lo", 18, 0, 10)}, "[Hel][lo]"},
        {"capitals", {run("U", 0, 0, 10), run("SA", 11.5f, 0, 10)}, "[USA]"},
        {"comma", {run("word", 0, 0, 10), run(", next", 12, 0, 10)}, "[word, next]"},
        // A line of words ending in its space takes the next line of words
        // only as far as about one more space: beyond lies a column gutter.
        // A lone figure after such a gap (a page number after its tab)
        // stays with its line.
        {"after its space", {run("a line ", 0, 0, 35), run("goes on", 36, 0, 35)}, "[a line goes on]"},
        {"gutter after its space", {run("a line ", 0, 0, 35), run("next column", 40, 0, 55)}, "[a line ][next column]"},
        {"figure after its space", {run("running head ", 0, 0, 65), run("83", 70, 0, 10)}, "[running head  83]"},
        {"sizes apart", {run("a", 0, 0, 10, 10), run("b", 10, 0, 10, 13)}, "[a][b]"},
        {"overlap too far back", {run("ab", 0, 0, 10), run("c", 4.9f, 0, 1)}, "[ab][c]"},
        {"same line at 4.9", {run("b", 10, 4.9f, 5), run("a", 0, 0, 10)}, "[ab]"},
        {"lines at 5.0", {run("b", 10, 5, 5), run("a", 0, 0, 10)}, "[b][a]"},
        // Small type set closer than 5: a run over the stretch of a line
        // more than half a size off its baseline is on a line of its own,
        // and the rest of that line joins it, not the first one.
        {"small type set close",
         {run("ab", 0, 10, 10, 7), run("cd", 0, 5.1f, 10, 7), run("e", 10, 5.1f, 3, 7)}, "[ab][cde]"},
        {"raised accent stays", {run("e", 0, 0, 5), run("^", 0.5f, 2, 3)}, "[e^]"},
        // A smaller run inside a word's extent (an index line drawn apart)
        // follows the word, which its next run still joins.
        {"index inside a word", {run("When a", 0, 0, 30), run("3", 20, -2.3f, 3, 6), run("ppear", 30, 0, 25)},
         "[When appear][3]"},
        {"top line first", {run("low", 0, 100, 10), run("high", 0, 200, 10)}, "[high][low]"},
        {"pages in order", {run("two", 0, 0, 10, 10, 2), run("one", 0, 0, 10, 10, 1)}, "[one][two]"},
        {"interleaved lines",
         {run("Hel", 0, 100, 10), run("wor", 0, 50, 10), run("lo", 11, 100, 10), run("ld", 11, 50, 10),
          run("!", 22, 100, 10)},
         "[Hello!][world]"},
        {"-0 before +0", {run("b", 0.0f, 0, 0), run("a", -0.0f, 0, 0)}, "[ab]"},
        {"NaN size never joins", {run("a", 0, 0, 10, kNaN), run("b", 10, 0, 10, kNaN)}, "[a][b]"},
        // NaN and infinite y open lines of their own (NaN is above +inf in the
        // total order); NaN x sorts last and never joins.
        {"non-finite", {run("n", 0, kNaN, 5), run("a", kNaN, 0, 5), run("i", 0, kInf, 5), run("b", 0, 0, 5)},
         "[n][i][b][a]"},
        {"one run", {run("a b", 0, 0, 30)}, "[a b]"},
        // A dot leader is a word of its own; an ellipsis stays in its word.
        {"leader", {run("deduction", 0, 0, 40), run("........15", 41, 0, 40)}, "[deduction ........ 15]"},
        {"leader in one run", {run("Tax....9, 18 .....", 0, 0, 80)}, "[Tax .... 9, 18 .....]"},
        {"ellipsis", {run("wait...what", 0, 0, 50)}, "[wait...what]"},
        // Text painted twice side by side reads twice (text painted over
        // itself is dropped before words are assembled).
        {"repeated apart", {run("ll", 0, 0, 2), run("ll", 2, 0, 2)}, "[llll]"},
        {"other size", {run("a", 0, 0, 5, 10), run("a", 0, 0, 5, 14)}, "[a][a]"},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(assemble_words(c.runs)), c.expected) << c.name;
}

TEST(AssembleWords, WordTakesFirstRunAndEstimatedEnd) {
    TextItem first = run("a b", 5, 7, 30);
    first.mcid = 4;
    first.font = "F1";
    first.bold = true;
    std::vector<TextItem> words = assemble_words({first, run("c", 25, 7, 5)});
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, "a b c");  // gap 25 - (5 + 18) = 2 > 0.13 × 10
    EXPECT_EQ(words[0].x, 5.0f);
    EXPECT_EQ(words[0].width, 25.0f);  // 25 + 5 - 5
    EXPECT_EQ(words[0].mcid, 4);
    EXPECT_EQ(words[0].font, "F1");
    EXPECT_TRUE(words[0].bold);
    EXPECT_EQ(assemble_words({run("a b", 5, 7, 30)})[0].width, 18.0f);
    EXPECT_TRUE(assemble_words({}).empty());
}

TEST(AssembleWords, RightToLeftLinesOrderBackwards) {
    // Two Hebrew runs too far apart to merge: walked right to left, then
    // returned left to right by the digit pass.
    std::vector<TextItem> words =
        assemble_words({run("\xD7\x90", 100, 0, 5), run("\xD7\x91", 50, 0, 5), run("\xD7\x92", 0, 50, 5)});
    EXPECT_EQ(texts(words), "[\xD7\x92][\xD7\x91][\xD7\x90]");
    // A line with more Latin letters, or more CJK characters, than Hebrew
    // ones reads left to right.
    EXPECT_EQ(texts(assemble_words({run("\xD7\x91", 0, 0, 0), run("ab", 4, 0, 0)})), "[\xD7\x91 ab]");
    EXPECT_EQ(texts(assemble_words({run("由", 0, 0, 10), run("浙", 10, 0, 10), run("ת", 20, 0, 10)})), "[由浙ת]");
}

TEST(AssembleWords, RightToLeftRunsMergeLeftwards) {
    // The gap of a right-to-left line runs from the next run's right end to
    // the left edge of the word so far: glyphs shown one by one make a word.
    struct Case {
        const char* name;
        std::vector<TextItem> runs;
        std::string expected;
    } cases[] = {
        {"touching glyphs", {run("ג", 100, 0, 5), run("ו", 95, 0, 5), run("ל", 90.5f, 0, 4.5f)}, "[גול]"},
        {"a gap wider than the space threshold", {run("ג", 100, 0, 5), run("ו", 93, 0, 5)}, "[ג ו]"},
        {"glyphs far apart stay words of their own", {run("ג", 100, 0, 5), run("ו", 80, 0, 5), run("ל", 60, 0, 5)},
         "[ל][ו][ג]"},
        {"unmeasured runs", {run("ב", 0, 0, 0), run("א", 4, 0, 0)}, "[א ב]"},
        {"a mark drawn inside its letter follows it", {run("ב", 0, 0, 6), run("\u05BC", 2, 0, 0)}, "[ב\u05BC]"},
        {"an unmeasured quotation mark overlapping the next letter stays before it",
         {run("ע", 10, 0, 5), run("י", 6.8f, 0, 2.5f), run("\"", 9, 0, 0)}, "[ע\"י]"},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(assemble_words(c.runs)), c.expected) << c.name;
    // The word spans from the left edge of its last run to the right end of
    // its first.
    std::vector<TextItem> words = assemble_words({run("ג", 100, 0, 5), run("ו", 95, 0, 5)});
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].x, 95.0f);
    EXPECT_EQ(words[0].width, 10.0f);
}

TEST(AssembleWords, RightToLeftRunsComeInReadingOrder) {
    struct Case {
        const char* name;
        std::vector<TextItem> runs;
        std::string expected;
    } cases[] = {
        // Shown strings decode in visual order; the words come back in
        // reading order (then left to right by x, from the digit pass).
        {"Arabic runs", {run("ةغلب ةجمربلا", 200, 0, 60), run("لالخ نم", 100, 0, 40)},
         "[من خلال][البرمجة بلغة]"},
        {"Arabic with a Latin letter and a year", {run("2024 و R ةغلب", 100, 0, 60)}, "[بلغة R و 2024]"},
        {"a Latin run inside an Arabic line keeps its order", {run("ةغلب ةجمربلا", 200, 0, 60), run("abc 12", 100, 0, 30)},
         "[abc 12][البرمجة بلغة]"},
        {"a space painted after a Latin letter reads before it", {run("ةغلب", 120, 0, 20), run("R ", 109, 0, 10)},
         "[بلغة R]"},
        {"a Latin line is untouched", {run("abc", 0, 0, 15), run("12.5 x ", 40, 0, 30)}, "[abc][12.5 x ]"},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(assemble_words(c.runs)), c.expected) << c.name;
}

TEST(AssembleWords, AttachesFootnoteDigits) {
    struct Case {
        const char* name;
        std::vector<TextItem> runs;
        std::string expected;
    } cases[] = {
        {"after a letter", {run("word", 0, 0, 20), run("12", 20.5f, 0, 3, 6)}, "[word12]"},
        {"after a full stop", {run("end.", 0, 0, 20), run("12", 20.5f, 0, 3, 6)}, "[end.][12]"},
        {"after a CJK letter", {run("\xE4\xB8\xAD", 0, 0, 20), run("1", 20.5f, 0, 3, 6)}, "[\xE4\xB8\xAD" "1]"},
        {"five digits", {run("word", 0, 0, 20), run("12345", 20.5f, 0, 3, 6)}, "[word][12345]"},
        {"too far", {run("word", 0, 0, 20), run("1", 22.5f, 0, 3, 6)}, "[word][1]"},
        {"too large", {run("word", 0, 0, 20), run("1", 20.5f, 0, 3, 7.6f)}, "[word][1]"},
        {"tiny line", {run("word", 0, 0, 20, 0.9f), run("1", 20.1f, 0, 3, 0.5f)}, "[word][1]"},
        {"NaN gap", {run("word", 0, 0, kNaN), run("1", 20.5f, 0, 3, 6)}, "[word][1]"},
        // Raised after a figure or a sign: apart from the word, or left to
        // the writer when it touches a sign.
        {"raised after a figure", {run("1900", 0, 0, 20), run("23", 20, 4, 3, 6)}, "[1900 23]"},
        {"raised apart after a sign", {run("end.", 0, 0, 20), run("8", 20.5f, 4, 3, 6)}, "[end. 8]"},
        {"raised touching a sign", {run("end.", 0, 0, 20), run("8", 20, 4, 3, 6)}, "[end.][8]"},
        {"figures on the baseline", {run("1,310", 0, 0, 20), run("2", 20, 0, 3, 6)}, "[1,310][2]"},
        // A raised ordinal ending joins its figures, and only them.
        {"raised ordinal ending", {run("(23", 0, 0, 15), run("rd", 15, 2, 5, 6), run(" Aug", 21, 0, 15)}, "[(23rd][ Aug]"},
        {"raised French ending", {run("1", 0, 0, 5), run("er", 5, 2, 5, 6)}, "[1er]"},
        {"ending on the baseline", {run("23", 0, 0, 10), run("rd", 10, 0, 5, 6)}, "[23][rd]"},
        {"raised letters after a word", {run("word", 0, 0, 20), run("th", 20, 2, 5, 6)}, "[word][th]"},
        {"raised word after figures", {run("23", 0, 0, 10), run("then", 10, 2, 12, 6)}, "[23][then]"},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(assemble_words(c.runs)), c.expected) << c.name;
    std::vector<TextItem> words = assemble_words({run("word", 0, 0, 20), run("12", 20.5f, 0, 3, 6)});
    EXPECT_EQ(words[0].width, 23.5f);
}

// Marks raised too far to share the line of the word they follow (5.5
// over a size of 12) come into that line in their place; a number before a
// line's first word opens a note and stays above it.
TEST(AssembleWords, ReferenceMarksRaisedOverTheLineJoinIt) {
    struct Case {
        const char* name;
        std::vector<TextItem> runs;
        std::string expected;
    } cases[] = {
        {"after a letter", {run("granting", 0, 0, 40, 12), run("9", 40, 5.5f, 4, 8), run(" and more", 44, 0, 45, 12)},
         "[granting9][ and more]"},
        {"set apart after a letter", {run("differences", 0, 0, 60, 12), run("35", 60.6f, 5.5f, 8, 8),
                                      run(" between", 69, 0, 40, 12)},
         "[differences 35][ between]"},
        {"touching a sign", {run("Digest),", 0, 0, 40, 12), run("7", 40, 5.5f, 4, 8), run(" there", 44, 0, 30, 12)},
         "[Digest),][7][ there]"},
        {"at the line's end, the next line below",
         {run("granting.", 0, 14, 45, 12), run("10", 45, 19.5f, 8, 8), run("Next line", 0, 0, 45, 12)},
         "[granting.][10][Next line]"},
        {"before a note", {run("7", 0, 5.5f, 3, 8), run("Snyder, T.D.", 3.5f, 0, 60, 12)}, "[7][Snyder, T.D.]"},
        {"far above the line", {run("granting", 0, 0, 40, 12), run("9", 40, 8, 4, 8), run(" and more", 44, 0, 45, 12)},
         "[9][granting  and more]"},
        // Drawn after all the text, the mark stands nearer the line of
        // another column (at 6) than its own.
        {"beside another column's line",
         {run("Other column", 300, 6, 60, 12), run("granting", 0, 0, 40, 12), run(" and more", 44, 0, 45, 12),
          run("9", 40, 5.5f, 4, 8)},
         "[Other column][granting9][ and more]"},
        // An ordinal ending raised as far joins its figures; after a word
        // it is a word of its own.
        {"ordinal ending", {run("grade 1", 0, 0, 40, 12), run("st", 40, 5.5f, 6, 8), run(" year", 46, 0, 30, 12)},
         "[grade 1st][ year]"},
        {"ending after a word", {run("grade", 0, 0, 40, 12), run("st", 40, 5.5f, 6, 8), run(" year", 46, 0, 30, 12)},
         "[st][grade  year]"},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(assemble_words(c.runs)), c.expected) << c.name;
}

TEST(AssembleWords, ManyDistinctLinesStayFast) {
    // Every run on its own line: the line search must not walk every line.
    std::vector<TextItem> runs;
    for (int i = 0; i < 200'000; ++i) runs.push_back(run("x", 0, static_cast<float>(i) * 10.0f, 5));
    EXPECT_EQ(assemble_words(std::move(runs)).size(), 200'000u);
}

}  // namespace
}  // namespace folioscope

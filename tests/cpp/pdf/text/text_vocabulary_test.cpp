/*
 * Checks the shared helpers for characters, figures, sorting and font sizes against an independent
 * answer or a worked value. Character classes are compared with ICU code by code, and the sorts
 * with std::stable_sort. The remaining tests use short texts and numbers chosen at the edges:
 * ties, empty input, broken UTF-8, NaN and values too large for an integer. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "text/char_classes.hpp"
#include "text/char_counts.hpp"
#include "text/figures.hpp"
#include "text/float_order.hpp"
#include "text/size_histogram.hpp"

namespace folioscope {
namespace {

TEST(CharClasses, AgreeWithTheUnicodePropertiesOnEveryAsciiCharacterAndBeyond) {
    // ASCII is answered without ICU; the answers must be ICU's.
    for (char32_t c = 0; c < 0x300; ++c) {
        // ICU takes a signed code, so 0xFFFFFFFF in the second loop arrives as -1. That value and
        // 0x110000 lie outside Unicode, and the helper has to answer for them as ICU does.
        const auto code = static_cast<UChar32>(c);
        // ICU returns its own UBool, which need not be bool, hence the cast before comparing. The
        // code is printed as an integer so that a failure names it even when it has no visible
        // form.
        EXPECT_EQ(is_white_space_char(c), static_cast<bool>(u_isUWhiteSpace(code))) << static_cast<std::uint32_t>(c);
        EXPECT_EQ(is_letter_char(c), static_cast<bool>(u_isUAlphabetic(code))) << static_cast<std::uint32_t>(c);
        EXPECT_EQ(is_upper_char(c), static_cast<bool>(u_isUUppercase(code))) << static_cast<std::uint32_t>(c);
        EXPECT_EQ(is_lower_char(c), static_cast<bool>(u_isULowercase(code))) << static_cast<std::uint32_t>(c);
    }
    for (char32_t c : {U'\u2003', U'\u3000', U'\u00A0', U'\u0085', U'\U0010FFFF', char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        EXPECT_EQ(is_white_space_char(c), static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c)))) << static_cast<std::uint32_t>(c);
    }
}

TEST(ScriptTables, HoldTheLettersOfTheirScriptsAndNoOthers) {
    // Every letter of the right-to-left scripts lies in the table, and the
    // byte test never misses one; no Latin, Greek, Cyrillic or CJK letter does.
    for (char32_t c = 0; c < 0x10000; ++c) {
        const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), nullptr);
        const bool letter = u_isUAlphabetic(static_cast<UChar32>(c));
        std::string text;
        quorvane::append_utf8(text, c);
        if (letter && (script == USCRIPT_HEBREW || script == USCRIPT_ARABIC || script == USCRIPT_SYRIAC ||
                       script == USCRIPT_THAANA || script == USCRIPT_NKO)) {
            EXPECT_TRUE(is_right_to_left_char(c)) << static_cast<std::uint32_t>(c);
        }
        // The byte test may say yes too often but must not say no to text holding a character of
        // the table, or a caller that uses it to skip the decoding would miss that text.
        if (is_right_to_left_char(c)) {
            EXPECT_TRUE(may_hold_right_to_left(text)) << static_cast<std::uint32_t>(c);
        }
        if (letter && (script == USCRIPT_LATIN || script == USCRIPT_GREEK || script == USCRIPT_CYRILLIC ||
                       script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_HANGUL)) {
            EXPECT_FALSE(is_right_to_left_char(c)) << static_cast<std::uint32_t>(c);
        }
        if (letter && (script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA) &&
            c >= 0x3040 && c <= 0x9FFF && !(c >= 0x3400 && c <= 0x4DBF)) {
            EXPECT_TRUE(is_cjk_char(c)) << static_cast<std::uint32_t>(c);
        }
        if (letter && (script == USCRIPT_LATIN || script == USCRIPT_ARABIC)) {
            EXPECT_FALSE(is_cjk_char(c)) << static_cast<std::uint32_t>(c);
        }
    }
}

TEST(Direction, MostRightToLeftLettersReadRightToLeftAndCjkCountsLeftToRight) {
    struct Case {
        std::vector<std::string> texts;
        bool right_to_left;
    };
    // Letters are counted over all texts together, not text by text. In the fourth case four
    // Hebrew letters outweigh the two of "ok", although each side has one text; in the second,
    // four Arabic letters lose to the six of "Arabic".
    const std::vector<Case> cases = {
        {{"\u0639\u0631\u0628\u064A"}, true},                               // عربي
        {{"Arabic", "\u0639\u0631\u0628\u064A"}, false},                    // more Latin letters
        {{"Urdu", "\u0627\u0631\u062F\u0648"}, false},                      // a tie stays left to right
        {{"\u05E9\u05DC\u05D5\u05DD", "2024", "ok"}, true},                // digits take no side
        {{"\u6E24\u6D77\u94F6\u884C", "\u05D0"}, false},                    // a stray letter among CJK
        {{"1,234", "--"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        // The callback takes the string by reference because the view it returns points into it; a
        // parameter by value would be gone before the view is read.
        EXPECT_EQ(reads_right_to_left(c.texts, [](const std::string& t) -> std::string_view { return t; }), c.right_to_left)
            << (c.texts.empty() ? "" : c.texts.front());
    }
    EXPECT_TRUE(holds_right_to_left("is \u062C\u0631\u0645\u064A"));
    // U+FFFD is EF BF BD in UTF-8, and EF also leads the Arabic presentation forms, so this answer
    // has to come from the decoded characters and not from the bytes.
    EXPECT_FALSE(holds_right_to_left("\u00D6sterreich \uFFFD"));  // bytes of the byte test, no such letter
}

TEST(Figures, ReadDigitsWithTheSignsOfTheNamedSet) {
    struct Case {
        std::string_view text;
        FigureSigns signs;
        bool figure;
    };
    // The same text is tried with a set that lacks its sign and one that has it: "3.5%" fails with
    // the separators and passes with the percent set. A digit is required as well, so "%" fails,
    // except in kUnsignedSignsAlone, where "-" passes alone and "+1" fails over its sign. The
    // literal "\xFF" "1" is split because a hex escape would otherwise take the 1 as a further
    // digit.
    const Case cases[] = {
        {"1,234.5", kSeparatorSigns, true},      {"-4", kSeparatorSigns, true},
        {"3.5%", kSeparatorSigns, false},        {"3.5%", kPercentSigns, true},
        {"(35,8)", kPercentSigns, false},        {"(35,8)", kAmountSigns, true},
        {"$4,700.00", kAmountSigns, true},       {"\u20AC12", kAmountSigns, false},
        {"\u20AC12", kCurrencySigns, true},      {"1990\u20131995", kCurrencySigns, false},
        {"1990\u20131995", kCurrencyAndRangeSigns, true},
        {"1 234 (5)", kSpacedBracketSigns, true}, {"$ 1 234", kSpacedBracketSigns, false},
        {"$ 1 234", kSpacedAmountSigns, true},   {"%", kPercentSigns, false},
        {"", kAmountSigns, false},               {"12a", kCurrencyAndRangeSigns, false},
        {"\xFF" "1", kCurrencyAndRangeSigns, false},
        {"-", kUnsignedSignsAlone, true},       {"12.5%", kUnsignedSignsAlone, true},
        {"+1", kUnsignedSignsAlone, false},     {"", kUnsignedSignsAlone, false},
        {"(4)", kBracketSigns, true},           {"$4", kBracketSigns, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_figure(c.text, c.signs), c.figure) << c.text;
    EXPECT_FLOAT_EQ(figure_share("$12 ab", kCurrencySigns), 0.5f);
    // An empty text has the share 0, not the NaN that 0 / 0 would give.
    EXPECT_FLOAT_EQ(figure_share("", kCurrencySigns), 0.0f);
}

// Counts characters, not bytes: the first text takes 1 + 2 + 3 + 4 = 10 bytes and has 4
// characters. Each invalid byte of "\xFF\xFE" counts as one, and a three-byte sequence cut off
// after two bytes reads as U+FFFD. Empty text has no first or last character, which is reported as
// an empty optional.
TEST(CharCounts, ReadFirstLastAndCountOnTheDecoder) {
    EXPECT_EQ(char_count("a\u00E9\u4E2D\U0001F600"), 4u);
    EXPECT_EQ(char_count("\xFF\xFE"), 2u);
    EXPECT_EQ(char_count(""), 0u);
    EXPECT_EQ(first_char("\u00E9t\u00E9"), U'\u00E9');
    EXPECT_EQ(last_char("caf\u00E9"), U'\u00E9');
    EXPECT_EQ(last_char("ab\xE2\x82"), U'\uFFFD');
    EXPECT_FALSE(first_char("").has_value());
    EXPECT_FALSE(last_char("").has_value());
}

// The sorts must leave every range as std::stable_sort would: NaN keys
// (under which `<` orders nothing) and ties included for the sort by a key,
// short and long ranges for the stable sort.
TEST(SortShortcuts, LeaveWhatTheStableSortLeaves) {
    const float nan = std::nanf("");
    std::vector<float> long_keys;
    // Sixty keys with eleven different values from 0 to 10, so each value comes five or six times
    // and the order of ties is tested throughout.
    for (int i = 0; i < 60; ++i) long_keys.push_back(static_cast<float>((i * 37) % 11) - (i % 3 == 0 ? 0.0f : -0.0f));
    const std::vector<std::vector<float>> cases = {
        {}, {3}, {1, 2, 2, 5}, {5, 1, 4}, {1, nan, 0, 0}, {nan, 2, 1}, {2, 2, -0.0f, 0.0f, 1}, long_keys,
    };
    for (const auto& keys : cases) {
        // Sorting positions by key shows the order ties and NaNs end in.
        std::vector<std::size_t> expected(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) expected[i] = i;
        // The copies must be taken before expected is sorted, so that each sort starts from the
        // positions in their original order.
        auto by_key = expected;
        auto by_total = expected;
        auto total_expected = expected;
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        sort_stably_by(by_key.begin(), by_key.end(), [&](std::size_t i) { return keys[i]; });
        EXPECT_EQ(by_key, expected) << keys.size();

        // total_less gives NaN a place of its own, so these results can differ from the ones by
        // key. The keys {1, nan, 0, 0} end as positions 2, 3, 0, 1: the two zeros in their old
        // order, then 1, then NaN.
        const auto total = [&](std::size_t a, std::size_t b) { return total_less(keys[a], keys[b]); };
        std::stable_sort(total_expected.begin(), total_expected.end(), total);
        sort_stably(by_total.begin(), by_total.end(), total);
        EXPECT_EQ(by_total, total_expected) << keys.size();

        std::vector<float> sorted(keys.begin(), keys.end());
        std::vector<float> stable = sorted;
        sort_total(sorted);
        std::stable_sort(stable.begin(), stable.end(), total_less);
        // Compares order keys instead of the floats, since NaN never equals itself and -0.0 equals
        // 0.0 under ==, which would hide a swap of the two zeros.
        for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(total_order_key(sorted[i]), total_order_key(stable[i]));
    }
    EXPECT_TRUE(total_less(-0.0f, 0.0f));
    // NaNs lie outside the infinities on the side of their sign, a positive one above and a
    // negative one below.
    EXPECT_TRUE(total_less(std::numeric_limits<float>::infinity(), nan));
    EXPECT_TRUE(total_less(-nan, -std::numeric_limits<float>::infinity()));
}

TEST(SizeHistogram, GivesTheMostFrequentSizeAndTheSmallerOnATie) {
    SizeHistogram sizes;
    EXPECT_FALSE(sizes.most_frequent().has_value());
    // Keys are tenths of a size. Truncation puts 10.04 and 10.06 both at 100 together with 10.0,
    // where rounding would have moved 10.06 to 101.
    for (float size : {11.5f, 10.0f, 11.5f, 10.04f, 10.06f}) sizes.add(truncated_size_key(size));
    EXPECT_EQ(sizes.most_frequent(), std::optional<std::int32_t>(100));  // 10.0 three times, 11.5 twice
    sizes.add(truncated_size_key(11.5f));
    EXPECT_EQ(sizes.most_frequent(), std::optional<std::int32_t>(100));  // a tie: the smaller
    // Rounding takes 11.46 to 115, where truncation would give 114. The second argument is a
    // weight, so 115 now stands at 3 + 5 = 8 and the total at 3 + 8 = 11.
    sizes.add(rounded_size_key(11.46f), 5);
    EXPECT_EQ(sizes.most_frequent(), std::optional<std::int32_t>(115));
    EXPECT_EQ(sizes.weight_of(115), 8u);
    EXPECT_EQ(sizes.weight_of(90), 0u);
    EXPECT_EQ(sizes.total, 11u);
    EXPECT_FLOAT_EQ(size_of_key(115), 11.5f);
    // Converting a float beyond the range of the integer type is undefined in C++, so the keys
    // stop at the limits of std::int32_t, and NaN becomes 0.
    EXPECT_EQ(truncated_size_key(1e30f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(rounded_size_key(-1e30f), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(truncated_size_key(std::nanf("")), 0);
}

}  // namespace
}  // namespace folioscope

/*
 * Covers the text layer from XML escaping up to the JSON written for a result.
 * apply_text_replace() runs on plain strings under each match policy, then replace_in_part() and
 * replace_in_parts() run on part maps made by parts_of() and read back by text_of(). A TextSearch
 * is prepared from a TextReplace and can serve several calls. A PatchReport keeps adding up over
 * the calls that share it, failed ones included, so the order of calls in a test decides the
 * expected counts.
 */
#include "patch/text_replace.hpp"

#include <gtest/gtest.h>

#include "patch/xml_text.hpp"

namespace quorvane::patch {
namespace {

TEST(XmlText, EscapeAndUnescape) {
    EXPECT_EQ(escape_xml("x & y"), "x &amp; y");
    EXPECT_EQ(escape_xml("<a>"), "&lt;a&gt;");
    EXPECT_EQ(escape_xml("\"'"), "&quot;&apos;");
    // Characters XML cannot hold are dropped, tab and line breaks kept.
    EXPECT_EQ(escape_xml("a\x01\tb\n\xEF\xBF\xBF"), "a\tb\n");
    // Decoding is a single pass: the & that comes out of &amp; is not joined with the lt; behind
    // it to give <.
    EXPECT_EQ(unescape_xml("&amp;lt;"), "&lt;");
    EXPECT_EQ(unescape_xml("&lt;&gt;&quot;&apos;&amp;"), "<>\"'&");
    // Numeric references are decoded; unknown or invalid ones stay.
    EXPECT_EQ(unescape_xml("&#39;&#xE9;&#233;"), "'\xC3\xA9\xC3\xA9");
    // Zero is no XML character, and 110000 is one above the highest code point, 10FFFF, so both
    // references stay as written.
    EXPECT_EQ(unescape_xml("&nbsp;&#0;&#x110000;&;&"), "&nbsp;&#0;&#x110000;&;&");
    // Within CDATA &amp; is literal text, while outside it is decoded, so the two in this input
    // end up different.
    EXPECT_EQ(decode_element_text("a<![CDATA[<b>&amp;]]>c&amp;"), "a<b>&amp;c&");
    // A child element makes the content more than text, and the result is empty instead of the
    // text without its tag.
    EXPECT_EQ(decode_element_text("a<b/>"), std::nullopt);
}

TEST(XmlText, InvalidUtf8BecomesReplacementCharacters) {
    // FF cannot occur in UTF-8, and E2 82 opens a three-byte sequence that the c breaks off. That
    // pair gives one replacement character, not two, and the c is kept. C3 A9 is valid and passes
    // unchanged.
    const std::uint8_t bytes[] = {'a', 0xFF, 'b', 0xE2, 0x82, 'c', 0xC3, 0xA9};
    EXPECT_EQ(utf8_lossy(as_text(bytes)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xC3\xA9");
}

struct ReplaceCase {
    std::string text;
    std::string from;
    std::string to;
    MatchPolicy policy;
    ReplaceMode mode;
    std::string expected;
    std::size_t count;
};

TEST(TextReplace, PoliciesAndModes) {
    using P = MatchPolicy;
    using M = ReplaceMode;
    // Matches are taken from the left and do not overlap: "aa" hits "aaaa" at 0 and 2, but "aaa"
    // just once, leaving the last a. A whole word needs a word boundary at both ends of the match.
    // In "cat! dog" the ! is followed by a space, and two non-word characters have no boundary
    // between them, so nothing matches; in "cat!dog" the d supplies it. "(x) x" finds nothing
    // because no word character stands before the bracket.
    const ReplaceCase cases[] = {
        {"aaaa", "aa", "b", P::Exact, M::All, "bb", 2},
        {"aaa", "aa", "b", P::Exact, M::All, "ba", 1},
        {"x x x", "x", "y", P::Exact, M::First, "y x x", 1},
        {"foo FOO fOo", "Foo", "z", P::CaseInsensitive, M::All, "z z z", 3},
        {"foo FOO", "Foo", "z", P::CaseInsensitive, M::First, "z FOO", 1},
        {"the cat sat", "cat", "dog", P::WholeWord, M::All, "the dog sat", 1},
        {"concatenate cat_x", "cat", "dog", P::WholeWord, M::All, "concatenate cat_x", 0},
        {"Cat concatenate CAT", "cat", "dog", P::WholeWordCaseInsensitive, M::All, "dog concatenate dog", 2},
        {"Cat", "cat", "dog", P::WholeWord, M::All, "Cat", 0},
        // Unicode letters are word characters; case folding is Unicode too.
        {"un café noir", "café", "thé", P::WholeWord, M::All, "un thé noir", 1},
        {"cafés", "café", "thé", P::WholeWord, M::All, "cafés", 0},
        {"ÉCOLE école", "école", "x", P::CaseInsensitive, M::All, "x x", 2},
        // Metacharacters in `from` are literal under every policy.
        {"a.b axb", "a.b", "c", P::Exact, M::All, "c axb", 1},
        {"a.b axb", "a.b", "c", P::CaseInsensitive, M::All, "c axb", 1},
        {"(x) x", "(x)", "y", P::WholeWordCaseInsensitive, M::All, "(x) x", 0},
        {"f (x) g", "(x)", "y", P::CaseInsensitive, M::All, "f y g", 1},
        {"1+1=2 11=2", "1+1", "2", P::WholeWord, M::All, "2=2 11=2", 1},
        {"a\\Eb [z]", "\\E", "-", P::CaseInsensitive, M::All, "a-b [z]", 1},
        // A boundary after a non-word character needs a word character next.
        {"cat! dog", "cat!", "x", P::WholeWord, M::All, "cat! dog", 0},
        {"cat!dog", "cat!", "x", P::WholeWord, M::All, "xdog", 1},
        // `to` is never interpreted.
        {"a b", "a", "$1", P::Exact, M::All, "$1 b", 1},
        {"a b", "a", "$0", P::WholeWord, M::All, "$0 b", 1},
        {"a b", "a", "a\\b", P::CaseInsensitive, M::All, "a\\b b", 1},
        // An empty `from` finds nothing.
        {"abc", "", "x", P::Exact, M::All, "abc", 0},
        {"abc", "", "x", P::WholeWordCaseInsensitive, M::First, "abc", 0},
    };
    for (const ReplaceCase& c : cases) {
        TextReplace replace{c.from, c.to, c.mode, c.policy, false};
        auto result = apply_text_replace(c.text, replace);
        ASSERT_TRUE(result) << c.from;
        EXPECT_EQ(result->text, c.expected) << c.text << " / " << c.from;
        EXPECT_EQ(result->count, c.count) << c.text << " / " << c.from;
    }
}

TEST(TextReplace, TooLongPatternIsRegexError) {
    // Dots are literal in a search text, so it is the length that makes the pattern fail. The
    // failure has to come back as an error value, however short the searched text is.
    TextReplace replace{std::string(200000, '.'), "x", ReplaceMode::All, MatchPolicy::CaseInsensitive, false};
    auto result = apply_text_replace("abc", replace);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, PatchError::Kind::Regex);
    EXPECT_TRUE(fmt_patch_error(result.error()).starts_with("regex error: "));
}

PartMap parts_of(std::initializer_list<std::pair<std::string, std::string>> entries) {
    PartMap parts;
    for (const auto& [name, text] : entries) parts[name].assign(text.begin(), text.end());
    return parts;
}

std::string text_of(const PartMap& parts, const std::string& name) {
    // The map is const, so at() is used; it throws if the name is not there.
    const auto& bytes = parts.at(name);
    return {bytes.begin(), bytes.end()};
}

TEST(TextReplace, OnePartCountsAndFails) {
    PartMap parts = parts_of({{"a.xml", "<x>one one</x>"}});
    PatchReport report;
    TextReplace replace{"one", "two", ReplaceMode::All, MatchPolicy::Exact, false};
    // Prepared once and used again for the two failing calls below.
    TextSearch search(replace);
    ASSERT_TRUE(replace_in_part(parts, "a.xml", search, report));
    EXPECT_EQ(text_of(parts, "a.xml"), "<x>two two</x>");
    EXPECT_EQ(report.parts_scanned, 1u);
    EXPECT_EQ(report.parts_modified, 1u);
    EXPECT_EQ(report.replacements_applied, 2u);

    auto missing = replace_in_part(parts, "b.xml", search, report);
    ASSERT_FALSE(missing);
    EXPECT_EQ(fmt_patch_error(missing.error()), "missing part: b.xml");
    // The first call replaced both occurrences, so the same search now fails. The missing part and
    // the part without a match each raise the scanned count, from 1 to 3, but leave the modified
    // count alone.
    auto absent = replace_in_part(parts, "a.xml", search, report);
    ASSERT_FALSE(absent);
    EXPECT_EQ(fmt_patch_error(absent.error()), "text not found in a.xml: one");
    EXPECT_EQ(report.parts_scanned, 3u);
    EXPECT_EQ(report.parts_modified, 1u);

    TextReplace empty{"", "x", ReplaceMode::All, MatchPolicy::Exact, false};
    // An empty search text ends in the ordinary not-found error, with nothing behind the colon.
    auto nothing = replace_in_part(parts, "a.xml", TextSearch(empty), report);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(fmt_patch_error(nothing.error()), "text not found in a.xml: ");
}

TEST(TextReplace, PartListsNameWhereTheyLooked) {
    PartMap parts = parts_of({{"a.xml", "x"}, {"b.xml", "y"}});
    PatchReport report;
    TextReplace replace{"zz", "w", ReplaceMode::All, MatchPolicy::Exact, false};
    auto none = replace_in_parts(parts, {"a.xml", "b.xml"}, TextSearch(replace), report);
    ASSERT_FALSE(none);
    EXPECT_EQ(fmt_patch_error(none.error()), "text not found in a.xml,b.xml: zz");
    EXPECT_EQ(report.parts_scanned, 2u);
    // An empty list is an error too, and with no part to look at the scanned count stays at 2.
    auto empty = replace_in_parts(parts, {}, TextSearch(replace), report);
    EXPECT_EQ(fmt_patch_error(empty.error()), "text not found in : zz");
    EXPECT_EQ(report.parts_scanned, 2u);

    // Mode first replaces the first occurrence in every part of the list.
    parts = parts_of({{"a.xml", "k k"}, {"b.xml", "k"}});
    TextReplace first{"k", "m", ReplaceMode::First, MatchPolicy::Exact, false};
    // The absent name does not fail the call, since other parts match, yet it is counted: 2
    // scanned before plus 3 names give 5.
    ASSERT_TRUE(replace_in_parts(parts, {"a.xml", "missing.xml", "b.xml"}, TextSearch(first), report));
    EXPECT_EQ(text_of(parts, "a.xml"), "m k");
    EXPECT_EQ(text_of(parts, "b.xml"), "m");
    EXPECT_EQ(report.parts_scanned, 5u);
    EXPECT_EQ(report.replacements_applied, 2u);
}

TEST(TextReplace, InvalidUtf8IsKeptUnlessThePartChanges) {
    PartMap parts;
    parts["a.xml"] = {'a', 0xFF, 'b'};
    parts["b.xml"] = {'c', 0xFF, 'd'};
    PatchReport report;
    TextReplace replace{"a", "z", ReplaceMode::All, MatchPolicy::Exact, false};
    // One matching part is enough for success. The changed part is written as valid UTF-8, so its
    // FF byte becomes a replacement character, while b.xml has no match and keeps its bytes.
    ASSERT_TRUE(replace_in_parts(parts, {"a.xml", "b.xml"}, TextSearch(replace), report));
    EXPECT_EQ(text_of(parts, "a.xml"), "z\xEF\xBF\xBD" "b");
    EXPECT_EQ(parts["b.xml"], (std::vector<std::uint8_t>{'c', 0xFF, 'd'}));
}

TEST(PatchResult, ReportJsonAndErrorTexts) {
    // The report values stand in the order scanned, modified, replacements. Content is written as
    // an array of decimal numbers, one for each byte.
    PatchOutput two{{80, 75}, {3, 1, 2}};
    EXPECT_EQ(write_patch_output(two),
              R"({"content":[80,75],"report":{"parts_scanned":3,"parts_modified":1,"replacements_applied":2}})");
    PatchOutput empty;
    const std::string empty_text =
        R"({"content":[],"report":{"parts_scanned":0,"parts_modified":0,"replacements_applied":0}})";
    EXPECT_EQ(write_patch_output(empty), empty_text);
    // Bytes are written unsigned, so 255 must not come out as -1.
    PatchOutput extremes{{0, 255}, {}};
    EXPECT_TRUE(write_patch_output(extremes).starts_with(R"({"content":[0,255],)"));
    EXPECT_EQ(write_patch_outputs({}), "[]");
    std::vector<PatchOutput> both{two, empty};
    EXPECT_EQ(write_patch_outputs(both), "[" + write_patch_output(two) + "," + empty_text + "]");

    EXPECT_EQ(fmt_patch_error(PatchError::text_not_found("word/document.xml", "Total")),
              "text not found in word/document.xml: Total");
    EXPECT_EQ(fmt_patch_error(PatchError::missing_part("xl/workbook.xml")), "missing part: xl/workbook.xml");
    EXPECT_EQ(fmt_patch_error(PatchError::text_not_found("", "x")), "text not found in : x");
    EXPECT_EQ(fmt_patch_error(PatchError::json("EOF while parsing a value at line 1 column 0")),
              "json error: EOF while parsing a value at line 1 column 0");
    EXPECT_EQ(fmt_patch_error(PatchError::thread_pool("no")), "thread pool error: no");
    EXPECT_EQ(fmt_patch_error(PatchError::zip("bad")), "zip error: bad");
    EXPECT_EQ(fmt_patch_error(PatchError::io("Invalid checksum")), "io error: Invalid checksum");
}

}  // namespace
}  // namespace quorvane::patch

/*
 * Drives paragraph-level replacement on small hand-built XML bodies and compares the written part
 * byte for byte. Bodies are usually put together with run() and passed through replace_docx(),
 * which wraps them in a one-entry part map and hands back the change flag, the new text and the
 * counters. That helper starts each call from a fresh map and report, so counts never carry over
 * between its cases. The test with several parts and the element scan call the library functions
 * directly.
 */
#include "patch/paragraph_replace.hpp"

#include <gtest/gtest.h>

namespace quorvane::patch {
namespace {

const std::string kPart = "word/document.xml";

// Both arguments go in as raw markup, so a caller has to pass text that is already escaped, or
// CDATA written out in full.
std::string run(const std::string& props, const std::string& text) {
    return "<w:r><w:rPr>" + props + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

struct Outcome {
    bool changed;
    std::string text;
    PatchReport report;
};

Outcome replace_docx(const std::string& body, const std::string& from, const std::string& to,
                     ReplaceMode mode = ReplaceMode::All, MatchPolicy policy = MatchPolicy::Exact) {
    PartMap parts;
    parts[kPart].assign(body.begin(), body.end());
    TextReplace replace{from, to, mode, policy, true};
    PatchReport report;
    bool changed = replace_in_paragraphs(parts, {kPart}, kDocxParagraph, kDocxText, TextSearch(replace), report);
    // Read after the call, because the replacement edits the map in place.
    const auto& bytes = parts[kPart];
    return {changed, std::string(bytes.begin(), bytes.end()), report};
}

TEST(ParagraphReplace, MatchesAcrossRunsKeepingEachRunsFormatting) {
    const std::string b = "<w:b/>", i = "<w:i/>", u = "<w:u w:val=\"single\"/>";
    const std::string body = "<w:body><w:p w:rsidR=\"1\">" + run(b, "Hel") + run(i, "lo Wor") + run(u, "ld") +
                             "</w:p></w:body>";
    struct Case {
        std::string from;
        std::string first, second, third;
    };
    // The replacement lands whole in the run where the match starts, and later runs lose just
    // their matched characters. For "llo Wo" the first run keeps "He" and gains X, the second
    // drops "lo Wo" and keeps "r", and the third is untouched. A run emptied this way stays in
    // place with its formatting, as the last two cases show.
    const Case cases[] = {
        {"lo W", "Hel", "Xor", "ld"},
        {"llo Wo", "HeX", "r", "ld"},
        {"lo World", "Hel", "X", ""},
        {"Hello World", "X", "", ""},
    };
    for (const Case& c : cases) {
        Outcome out = replace_docx(body, c.from, "X");
        ASSERT_TRUE(out.changed) << c.from;
        EXPECT_EQ(out.text, "<w:body><w:p w:rsidR=\"1\">" + run(b, c.first) + run(i, c.second) + run(u, c.third) +
                                "</w:p></w:body>")
            << c.from;
        // A match counts once, even when it spans three runs.
        EXPECT_EQ(out.report.replacements_applied, 1u);
    }
}

TEST(ParagraphReplace, EntitiesAreDecodedForMatchingAndEscapedOnWrite) {
    Outcome out = replace_docx("<w:p>" + run("", "Tom &amp; Jerry") + "</w:p>", "Tom & Jerry", "A<B");
    ASSERT_TRUE(out.changed);
    EXPECT_EQ(out.text, "<w:p>" + run("", "A&lt;B") + "</w:p>");
}

TEST(ParagraphReplace, UntouchedNodesKeepTheirBytes) {
    // Character references and CDATA in untouched runs survive byte for byte;
    // a changed run is written with its meaning intact.
    const std::string body = "<w:p>" + run("", "Caf&#233; &#x2019;") + run("", "<![CDATA[a&b]]>") +
                             run("", "Hello") + "</w:p>";
    Outcome out = replace_docx(body, "Hello", "Bye");
    EXPECT_EQ(out.text, "<w:p>" + run("", "Caf&#233; &#x2019;") + run("", "<![CDATA[a&b]]>") + run("", "Bye") +
                            "</w:p>");
    // The match lies in a node that holds references, so the whole node is decoded and rewritten:
    // &#x2019; comes back as its three UTF-8 bytes although it is outside the match.
    Outcome inside = replace_docx(body, "Café", "Tea");
    EXPECT_EQ(inside.text, "<w:p>" + run("", "Tea \xE2\x80\x99") + run("", "<![CDATA[a&b]]>") + run("", "Hello") +
                               "</w:p>");
}

TEST(ParagraphReplace, EmptyTextElementNeverSwallowsMarkup) {
    const std::string body = "<w:p><w:r><w:t xml:space=\"preserve\"/></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>cat</w:t>"
                             "</w:r><w:r><w:t/></w:r></w:p>";
    Outcome out = replace_docx(body, "cat", "dog");
    ASSERT_TRUE(out.changed);
    EXPECT_EQ(out.text, "<w:p><w:r><w:t xml:space=\"preserve\"/></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>dog</w:t>"
                        "</w:r><w:r><w:t/></w:r></w:p>");
    // Markup between a self-closing element and the next closing tag is never
    // searched as text.
    EXPECT_FALSE(replace_docx(body, "w:rPr", "x").changed);
}

TEST(ParagraphReplace, NonTextElementsAreNotNodes) {
    // A tab between runs is no text node, so "oW" matches across it;
    // "<w:tab/>" and "<w:pPr>" never open nodes or blocks.
    const std::string body = "<w:p><w:pPr><w:jc/></w:pPr>" + run("", "Hello") + "<w:r><w:tab/></w:r>" +
                             run("", "World") + "</w:p>";
    Outcome out = replace_docx(body, "oW", "-");
    ASSERT_TRUE(out.changed);
    EXPECT_EQ(out.text, "<w:p><w:pPr><w:jc/></w:pPr>" + run("", "Hell-") + "<w:r><w:tab/></w:r>" + run("", "orld") +
                            "</w:p>");
}

TEST(ParagraphReplace, ModesAndCounts) {
    auto para = [](const std::string& text) { return "<w:p>" + run("", text) + "</w:p>"; };
    const std::string body = para("a") + para("x y") + para("b") + para("c") + para("x");
    // First means the first match in the part, not in each paragraph, so the x in the last
    // paragraph stays.
    Outcome first = replace_docx(body, "x", "Z", ReplaceMode::First);
    EXPECT_EQ(first.text, para("a") + para("Z y") + para("b") + para("c") + para("x"));
    EXPECT_EQ(first.report.replacements_applied, 1u);

    const std::string two_runs = "<w:p>" + run("", "x x") + run("", "x") + "</w:p>";
    Outcome all = replace_docx(two_runs, "x", "yy");
    EXPECT_EQ(all.text, "<w:p>" + run("", "yy yy") + run("", "yy") + "</w:p>");
    // Matches add up over the runs, two in the first and one in the second, while the part counts
    // as modified once.
    EXPECT_EQ(all.report.replacements_applied, 3u);
    EXPECT_EQ(all.report.parts_modified, 1u);

    Outcome words = replace_docx(para("cat concatenate") + para("Cat"), "cat", "dog", ReplaceMode::All,
                                 MatchPolicy::WholeWordCaseInsensitive);
    EXPECT_EQ(words.text, para("dog concatenate") + para("dog"));

    Outcome none = replace_docx(body, "absent", "Z");
    EXPECT_FALSE(none.changed);
    EXPECT_EQ(none.text, body);
    EXPECT_EQ(none.report.parts_scanned, 1u);
    EXPECT_EQ(none.report.parts_modified, 0u);
}

TEST(ParagraphReplace, ModeFirstAppliesPerPartAndAbsentNamesAreCounted) {
    PartMap parts;
    const std::string text = "<w:p>" + run("", "k k") + "</w:p>";
    parts["a.xml"].assign(text.begin(), text.end());
    parts["b.xml"].assign(text.begin(), text.end());
    TextReplace replace{"k", "m", ReplaceMode::First, MatchPolicy::Exact, true};
    PatchReport report;
    EXPECT_TRUE(replace_in_paragraphs(parts, {"a.xml", "b.xml", "c.xml"}, kDocxParagraph, kDocxText,
                                      TextSearch(replace), report));
    // c.xml is not in the map and still raises the scanned count to 3.
    EXPECT_EQ(report.parts_scanned, 3u);
    EXPECT_EQ(report.parts_modified, 2u);
    EXPECT_EQ(report.replacements_applied, 2u);
}

TEST(ParagraphReplace, NestedParagraphEndsTheOuterBlock) {
    // Text-box content: the outer block ends at the nested closing tag, so the
    // outer text after the text box is not searched.
    const std::string body = "<w:p>" + run("", "one") + "<w:p>" + run("", "two") + "</w:p>" + run("", "three") +
                             "</w:p>";
    // The block runs from the first opening tag to the first closing tag, so "one" and "two" are
    // joined into one text and match together.
    EXPECT_TRUE(replace_docx(body, "onetwo", "X").changed);
    EXPECT_FALSE(replace_docx(body, "three", "X").changed);
}

TEST(ElementScan, UnclosedTagsAndLongWhiteSpaceFindNothing) {
    // Each of the three inputs below lacks an end the scan needs: that of the start tag, </w:p> or
    // </t>. The long white space makes a scan that starts over at each space show up as run time.
    const std::string spaces(100000, ' ');
    EXPECT_FALSE(find_element("<w:t" + spaces, 0, kDocxText));
    EXPECT_FALSE(find_element("<w:p>" + spaces + "<w:t>x", 0, kDocxParagraph));
    EXPECT_FALSE(find_element("<t" + spaces + "xml:space=\"preserve\">x", 0, kXlsxText));
    auto found = find_element("<t xml:space=\"preserve\"/><t a=\"1\">b</t><t>c</t>", 0, kXlsxText);
    ASSERT_TRUE(found);
    // Offset 39 is the third element: the self-closing one takes 25 characters and <t a="1">b</t>
    // another 14. Passing over the second shows that a tag with some other attribute is not taken
    // as a text element.
    EXPECT_EQ(found->start, 39u);
}

}  // namespace
}  // namespace quorvane::patch

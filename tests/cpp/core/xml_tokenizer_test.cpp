/*
 * Checks the XML pull tokenizer together with the helpers for attributes, names, unescaping, UTF-8
 * repair and escaping. Most stream tests go through events_of, which calls next until an error or
 * the end of input and writes the whole stream as one string. The others call next themselves,
 * since depth, element skipping and attribute access depend on which event was read last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/xml.hpp"
#include "core/xml_escape.hpp"

namespace quorvane::xml {
namespace {

// Renders the event stream compactly: S(name)/ for self-closing, S(name), E(name), T[text], C[text].
std::string events_of(std::string_view input, Options options = {}) {
    Tokenizer tokens(input, options);
    std::string out;
    for (;;) {
        auto event = tokens.next();
        // An error ends the stream. Its message follows the events already seen, so a row can
        // check how far the tokenizer came before it gave up.
        if (!event) return out + "!" + event.error().message;
        switch (event->kind) {
            // A self-closing tag is a single event, with no EndTag after it.
            case EventKind::StartTag: out += "S(" + std::string(event->name) + (event->self_closing ? ")/" : ")"); break;
            case EventKind::EndTag: out += "E(" + std::string(event->name) + ")"; break;
            case EventKind::Text: out += "T[" + std::string(event->text) + "]"; break;
            case EventKind::CData: out += "C[" + std::string(event->text) + "]"; break;
            case EventKind::EndOfInput: return out;
        }
    }
}

TEST(XmlTokenizer, EventStreams) {
    struct Case {
        const char* input;
        // Positions are byte offsets of the markup at fault: in "<a></b>" the first tag fills
        // bytes 0 to 2, so the wrong end tag is at 3. Comments, processing instructions, the
        // declaration, the DOCTYPE and a leading byte order mark give no event. A comment still
        // divides the text around it, hence two T[ ] in a row. References in text stay unexpanded.
        const char* expected;
    } cases[] = {
        {"<a><b x='1'/>hi</a>", "S(a)S(b)/T[hi]E(a)"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<a/>", "T[\n]S(a)/"},
        {"<a> <!-- c > --> <?pi x?><![CDATA[<x>&amp;]]></a>", "S(a)T[ ]T[ ]C[<x>&amp;]E(a)"},
        {"<!DOCTYPE a [<!ENTITY e \"x>\">]><a>&e;</a>", "S(a)T[&e;]E(a)"},
        {"<a b=\"x>y\" c='\"'>t</a >", "S(a)T[t]E(a)"},
        {"<w:p><w:t xml:space=\"preserve\"> a </w:t></w:p>", "S(w:p)S(w:t)T[ a ]E(w:t)E(w:p)"},
        {"<a><b>", "S(a)S(b)"},  // truncated input: events so far, no error
        {"<a></b>", "S(a)!mismatched end tag: expected </a>, found </b> at position 3"},
        {"</a>", "!unexpected end tag </a> at position 0"},
        {"<a><!-- x", "S(a)!unclosed comment at position 3"},
        {"<a b='1", "!unclosed attribute value in start tag at position 0"},
        {"<", "!unexpected end of input after '<' at position 0"},
        {"< a>", "!expected an element name after '<' at position 0"},
        {"<a><![CDATA[x</a>", "S(a)!unclosed CDATA section at position 3"},
        {"<!FOO>", "!unknown markup after '<!' at position 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(events_of(c.input), c.expected) << c.input;
}

TEST(XmlTokenizer, TrimmingDropsWhitespaceTextsButNotCData) {
    Options trim{.trim_text = true};
    // Texts of white space alone vanish and " x y " loses only its outer blanks. CDATA is passed
    // on untouched.
    EXPECT_EQ(events_of("<a>\n  <b> x y </b>\t<![CDATA[ c ]]></a>", trim), "S(a)S(b)T[x y]E(b)C[ c ]E(a)");
}

TEST(XmlTokenizer, WithoutEndNameCheckMismatchesPass) {
    // With the check off, even "</c>" passes, although no element is open by then.
    EXPECT_EQ(events_of("<a></b></c>", {.check_end_names = false}), "S(a)E(b)E(c)");
}

TEST(XmlTokenizer, RawSpansCoverTheMarkupForByteCopies) {
    std::string_view input = "<r><t a=\"1\">x&amp;y</t><e/></r>";
    Tokenizer tokens(input);
    std::string rebuilt;
    // The loop also ends on an error, which would leave the rebuilt text short and fail the
    // comparison. The input holds no comment, since that would give no event to copy from.
    for (auto event = tokens.next(); event && event->kind != EventKind::EndOfInput; event = tokens.next())
        rebuilt += event->raw;
    EXPECT_EQ(rebuilt, input);
}

TEST(XmlTokenizer, DepthAndSkipElement) {
    Tokenizer tokens("<a><skip><x><y/></x>text</skip><keep/></a>");
    ASSERT_TRUE(tokens.next());  // <a>
    auto skip = tokens.next();
    ASSERT_TRUE(skip);
    // The start tag just read already counts, so both "a" and "skip" are open here.
    EXPECT_EQ(tokens.depth(), 2u);
    // Must follow the start tag of the element to be skipped. It consumes the nested elements, the
    // text and the matching end tag, so depth falls back to 1 and the next event is "keep".
    ASSERT_TRUE(tokens.skip_element());
    EXPECT_EQ(tokens.depth(), 1u);
    auto keep = tokens.next();
    ASSERT_TRUE(keep);
    EXPECT_EQ(keep->name, "keep");
}

TEST(XmlTokenizer, DeepNestingIsRefusedNotFollowed) {
    std::string deep;
    for (int i = 0; i < 70000; ++i) deep += "<a>";
    std::string result = events_of(deep);
    // The output begins with an S(a) for each tag accepted before the refusal, so the message is
    // searched for rather than compared as a whole.
    EXPECT_NE(result.find("!elements nested too deeply"), std::string::npos);
}

TEST(XmlAttributes, IterationSkipsMalformedAndRepeatedNames) {
    Tokenizer tokens("<e a=\"1\" bare b=unquoted c = '3' a=\"dup\" =\"x\" \"stray\" r:id=\"7\" d=\"open>");
    // The last value is unterminated, so the tag itself does not close.
    EXPECT_FALSE(tokens.next());
    // Dropped are "bare" (no value), "b" (no quotes), the second "a" (a repeat), ="x" (no name)
    // and the stray string. Spaces around the equals sign are accepted, so "c" survives.
    Tokenizer good("<e a=\"1\" bare b=unquoted c = '3' a=\"dup\" =\"x\" \"stray\" r:id=\"7\"/>");
    auto tag = good.next();
    ASSERT_TRUE(tag);
    std::vector<std::string> seen;
    for (const Attribute& attribute : tag->attributes())
        seen.push_back(std::string(attribute.name) + "=" + std::string(attribute.raw_value));
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "c=3", "r:id=7"}));
    // raw_attribute compares the part after the prefix, so "id" finds r:id. The qualified lookup
    // wants the name as written and finds nothing for "id".
    EXPECT_EQ(tag->raw_attribute("id"), "7");
    EXPECT_EQ(tag->raw_attribute("a"), "1");
    EXPECT_EQ(tag->raw_attribute_qualified("id"), std::nullopt);
    EXPECT_EQ(tag->raw_attribute("zz"), std::nullopt);
}

TEST(XmlAttributes, ByLocalNameUnescapesOrFallsBackToRaw) {
    Tokenizer tokens("<e x:Target=\"a&amp;b&#x263A;\" bad=\"a&nbsp;\xFF\"/>");
    auto tag = tokens.next();
    ASSERT_TRUE(tag);
    EXPECT_EQ(attribute_by_local_name(*tag, "Target"), "a&b\xE2\x98\xBA");
    // An unknown entity makes unescaping fail, so the raw value is returned with its reference
    // intact. The byte FF still becomes U+FFFD, which keeps the result valid UTF-8.
    EXPECT_EQ(attribute_by_local_name(*tag, "bad"), "a&nbsp;\xEF\xBF\xBD");
    EXPECT_EQ(attribute_by_local_name(*tag, "none"), std::nullopt);
}

TEST(XmlNames, LocalName) {
    EXPECT_EQ(local_name("dc:title"), "title");
    EXPECT_EQ(local_name("a:b:c"), "c");
    EXPECT_EQ(local_name("{urn}name"), "name");
    EXPECT_EQ(local_name("{urn:x}name"), "x}name");  // the last ":" wins over "}"
    EXPECT_EQ(local_name("plain"), "plain");
}

// Only the five predefined entities and numeric references are accepted. A number must name a
// character XML can hold, so zero, surrogates and values above 10FFFF fail. The twenty-digit
// number exceeds 64 bits and must be refused, not wrapped round to a smaller value. The
// hexadecimal marker has to be a lower-case x.
TEST(XmlUnescape, ReferencesAndErrors) {
    struct Case {
        const char* raw;
        const char* expected;  // nullptr: an error
    } cases[] = {
        {"a &lt;b&gt; &amp; &apos;&quot;", "a <b> & '\""},
        {"&#65;&#x42;&#x1F600;", "AB\xF0\x9F\x98\x80"},
        {"no references", "no references"},
        {"&nbsp;", nullptr},
        {"a & b", nullptr},
        {"&#0;", nullptr},
        {"&#xD800;", nullptr},
        {"&#x110000;", nullptr},
        {"&#99999999999999999999;", nullptr},
        {"&#;", nullptr},
        {"&#X41;", nullptr},
        {"&amp", nullptr},
    };
    for (const Case& c : cases) {
        auto result = unescape(c.raw);
        if (c.expected) {
            // Has to stop the test on failure, because the next line dereferences the result.
            ASSERT_TRUE(result) << c.raw;
            EXPECT_EQ(*result, c.expected);
        } else {
            EXPECT_FALSE(result) << c.raw;
        }
    }
}

TEST(XmlUtf8, LossyReplacesEachInvalidSequence) {
    EXPECT_EQ(utf8_lossy("ok \xC3\xA9"), "ok \xC3\xA9");
    EXPECT_EQ(utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf8_lossy("\xE2\x98"), "\xEF\xBF\xBD");              // truncated sequence: one replacement
    // A0 cannot follow ED, so no two of these bytes belong together and each is replaced on its
    // own. E2 98 above is the start of a valid sequence and counts as one.
    EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_TRUE(is_valid_utf8("plain ascii text longer than eight \xF0\x9F\x98\x80"));
    EXPECT_FALSE(is_valid_utf8("plain ascii text longer than eight \xC0\x80"));
}

TEST(XmlEscape, AttributeAndTextEscapes) {
    EXPECT_EQ(escape_xml_attr("\"&'<>"), "&quot;&amp;&apos;&lt;&gt;");
    // Quotes need no escape outside an attribute value, so only the ampersand and the angle
    // brackets change.
    EXPECT_EQ(escape_xml_text("\"&'<>"), "\"&amp;'&lt;&gt;");
    // Line breaks and tabs stay; characters XML cannot hold are dropped.
    EXPECT_EQ(escape_xml_text("a\tb\nc\r\x01\x1F" "d\xEF\xBF\xBE\xEF\xBF\xBF" "e\xEF\xBC\xA1"),
              "a\tb\nc\rde\xEF\xBC\xA1");
}

}  // namespace
}  // namespace quorvane::xml

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <limits>
#include <string>

#include "content/content_operations.hpp"
#include "content/page_content.hpp"

namespace folioscope {
namespace {

// A string literal with every byte, embedded NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

void render_bytes(std::string_view bytes, std::string& out) {
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
}

// One operand in a compact, unambiguous text form.
void render(const Operand& operand, std::string& out) {
    char number[32];
    switch (operand.kind) {
        case OperandKind::Null: out += "null"; break;
        case OperandKind::Boolean: out += operand.boolean ? "true" : "false"; break;
        case OperandKind::Integer: out += std::to_string(operand.integer); break;
        case OperandKind::Real:
            std::snprintf(number, sizeof number, "%g", static_cast<double>(operand.real));
            out += number;
            out += 'f';
            break;
        case OperandKind::Name: out += '/'; render_bytes(operand.text(), out); break;
        case OperandKind::String:
            out += operand.hex ? "h(" : "(";
            render_bytes(operand.text(), out);
            out += ')';
            break;
        case OperandKind::Reference: out += std::to_string(operand.integer) + " " + std::to_string(operand.size) + " R"; break;
        case OperandKind::InlineImageData: out += "ID{"; render_bytes(operand.text(), out); out += '}'; break;
        case OperandKind::Array:
        case OperandKind::Dictionary: {
            bool array = operand.kind == OperandKind::Array;
            out += array ? "[" : "<<";
            for (std::size_t i = 0; i < operand.items().size(); ++i) {
                if (i > 0) out += ' ';
                render(operand.items()[i], out);
            }
            out += array ? "]" : ">>";
            break;
        }
    }
}

std::string render(const ContentOperations& content) {
    std::string out;
    for (const Operation& operation : content.operations()) {
        for (const Operand& operand : operation.operands) {
            render(operand, out);
            out += ' ';
        }
        render_bytes(operation.op, out);
        out += "; ";
    }
    return out;
}

// The operations of content bytes as text.
std::string operations_text(std::string content) { return render(operations_of_content(std::move(content))); }

TEST(ContentTokenizer, Operations) {
    struct Case {
        std::string content;
        std::string expected;
    } cases[] = {
        {"BT /F1 12 Tf 72 700 Td (Hello) Tj ET", "BT; /F1 12 Tf; 72 700 Td; (Hello) Tj; ET; "},
        {"[(A) -120 (B) 3.5 <4142>] TJ", "[(A) -120 (B) 3.5f h(AB)] TJ; "},
        {"[[1 [2]] []]TJ", "[[1 [2]] []] TJ; "},
        {"/Span<</MCID 3/Sub<</A[1 2<</B true>>]>>/N null>>BDC EMC",
         "/Span <</MCID 3 /Sub <</A [1 2 <</B true>>]>> /N null>> BDC; EMC; "},
        {"/A#20B /#41 /C#2 /D#zz / 0 Tf", "/A B /A /C#2 /D#zz / 0 Tf; "},
        {"(a(b)c)Tj(\\(\\)\\\\\\n\\101\\0533\\\r\nx\\q)Tj", "(a(b)c) Tj; (()\\\\x0AA+3xq) Tj; "},
        {"(line\r\nend\rx) Tj", "(line\\x0Aend\\x0Ax) Tj; "},
        {"<48 65\n6C6c 6>Tj <>Tj", "h(Hell`) Tj; h() Tj; "},
        {"+1 -2 .5 -.5 5. 0.000 1234567890123456789 -0 x", "1 -2 0.5f -0.5f 5f 0f 1.23457e+18f 0 x; "},
        // Exponent forms are numbers; a number written wrongly is a value
        // that is no number, in its place: it never becomes an operator.
        {"1.0E-4 -5.0E-4 1e5 .5e1 2E+2 1e x", "0.0001f -0.0005f 100000f 5f 200f null x; "},
        {"1.2.3 --5 4- +-3 1..5 x", "null null null null null x; "},
        {"1 2 1e3e Td", "1 2 null Td; "},
        // Inside an array any word that is no operator is such a value too.
        {"[(Kern) 1.0E-4 (back) word (s) 1..5 R] TJ", "[(Kern) 0.0001f (back) null (s) null null] TJ; "},
        {"[1e400 -1e400 1e-400 1" + std::string(400, '0') + "e-390] x", "[inff -inff 0f 1e+10f] x; "},
        {"1 % comment ) ( [\n2 m%end", "1 2 m; "},
        {"/P 5 0 R BDC [1 0 R] x -1 0 R", "/P 5 0 R BDC; [1 0 R] x; -1 0 R; "},
        {"true false null x", "true false null x; "},
        {"1 2", ""},  // operands without an operator are dropped
    };
    for (const Case& c : cases) EXPECT_EQ(operations_text(c.content), c.expected) << c.content;
}

TEST(ContentTokenizer, StreamsJoinWithNewline) {
    std::string buffer;
    append_content_stream(buffer, "BT (a) Tj ET", true);
    append_content_stream(buffer, "BT (b) Tj ET", false);
    EXPECT_EQ(buffer, "BT (a) Tj ET\nBT (b) Tj ET");
    EXPECT_EQ(operations_text(buffer), "BT; (a) Tj; ET; BT; (b) Tj; ET; ");
}

TEST(ContentTokenizer, InlineImages) {
    struct Case {
        std::string content;
        std::string expected;
    } cases[] = {
        // Data holding "%", "(" and a white-space-bounded "EI" followed by
        // binary bytes: the end is the "EI" after which content reads.
        {bytes("q BI /W 2 /H 1 /CS /G ID (%\x01 EI \xFE\xFF EI Q"),
         "q; <</W 2 /H 1 /CS /G>> ID{(%\\x01 EI \\xFE\\xFF} BI; Q; "},
        // A declared length decides even where the data reads as content.
        {"BI /L 6 ID abc EI EI Q", "<</L 6>> ID{abc EI} BI; Q; "},
        {"BI /Length 2 ID abc EI Q", "<</Length 2>> ID{abc} BI; Q; "},  // wrong length: searched instead
        {"BI ID EI", "<<>> ID{} BI; "},
        // No "EI" reads as the end: the first one ends the data.
        {bytes("BI ID \x80 EI \x81 EI \x82"), "<<>> ID{\\x80} BI; \\x81; EI; \\x82; "},
    };
    for (const Case& c : cases) EXPECT_EQ(operations_text(c.content), c.expected) << c.content;
}

// Damaged content is read as common readers read it: every operation that
// can be read is kept, and the first fault is reported with its offset.
TEST(ContentTokenizer, DamagedContentIsReadLeniently) {
    struct Case {
        std::string content;
        std::string expected;  // the operations read
        std::string fault;
    } cases[] = {
        // A string without its end runs to the end of the content.
        {"(a) Tj (abc Tj", "(a) Tj; ", "unterminated string at content byte 7"},
        // Offsets count the comments' bytes: they are those of the content read.
        {"% note (\n(abc Tj", "", "unterminated string at content byte 9"},
        {"BT (a(b) Tj ET", "BT; ", "unterminated string at content byte 3"},
        {"(a\\) Tj", "", "unterminated string at content byte 0"},
        {"<1234", "", "unterminated hex string at content byte 0"},
        {"<1234 Tj", "", "bad hex digit in string at content byte 6"},  // the string swallows "Tj"
        // Stray closers and bad hex digits are skipped.
        {"x a) Tj", "x; a; Tj; ", "unbalanced ')' at content byte 3"},
        {"<12G4> Tj", "h(\\x12@) Tj; ", "bad hex digit in string at content byte 3"},
        {"] (a) Tj", "(a) Tj; ", "unexpected ']' at content byte 0"},
        {"[ >> (a)] TJ", "[(a)] TJ; ", "unexpected '>>' at content byte 2"},
        {"> x", "x; ", "unexpected '>' at content byte 0"},
        {"{ 1 } x", "1 x; ", "unexpected brace at content byte 0"},
        // An operator closes what is open before it.
        {"[(a) 2 TJ (b) Tj", "[(a) 2] TJ; (b) Tj; ", "operator inside an array or dictionary at content byte 7"},
        {"/P <</MCID 1 BDC EMC", "/P <</MCID 1>> BDC; EMC; ", "operator inside an array or dictionary at content byte 13"},
        {"BI /W 1 Tj (a) Tj", "Tj; (a) Tj; ", "operator inside an array or dictionary at content byte 8"},
        {"BI /D [1 2 ID xy EI Q", "<</D [1 2]>> ID{xy} BI; Q; ", "operator inside an array or dictionary at content byte 11"},
        // Dictionary entries that are not a name and its value are dropped.
        {"<< /A >> x", "<<>> x; ", "dictionary with a key that is not a name or has no value at content byte 0"},
        {"<< 1 /B 2 >> x", "<</B 2>> x; ", "dictionary with a key that is not a name or has no value at content byte 0"},
        // Still open at the end: dropped with the operands after the last operator.
        {"q [1 2", "q; ", "unterminated array at content byte 2"},
        {"q << /A 1", "q; ", "unterminated dictionary at content byte 2"},
        {"q BI /W 1", "q; ", "inline image without ID at content byte 2"},
        {"BI /W 1 ID abc", "<</W 1>> ID{abc} BI; ", "inline image without EI at content byte 11"},
        // Nesting past the limit cannot be passed: what came before is kept.
        {"q " + std::string(300, '['), "q; ", "arrays and dictionaries nested too deeply at content byte 258"},
        {"q Q", "q; Q; ", ""},
    };
    for (const Case& c : cases) {
        const ContentOperations result = operations_of_content(c.content);
        EXPECT_EQ(render(result), c.expected) << c.content;
        EXPECT_EQ(result.fault() ? result.fault()->message : "", c.fault) << c.content;
    }
}

TEST(ContentTokenizer, OperationLimit) {
    std::string content;
    for (int i = 0; i < 1'000'000; ++i) content += "n\n";
    auto at_limit = tokenize_content(content);
    EXPECT_FALSE(at_limit.over_operation_limit());
    EXPECT_EQ(at_limit.operations().size(), 1'000'000u);

    auto over = tokenize_content(content + "n");
    EXPECT_TRUE(over.over_operation_limit());
    EXPECT_TRUE(over.operations().empty());
}

TEST(ContentTokenizer, OperandLimitCountsNestedValues) {
    // Few operations, but more operands than any page needs.
    std::string content;
    content.reserve(20'000'000);
    for (int i = 0; i < 9'000'000; ++i) content += "[]";
    content += " x";
    auto result = tokenize_content(std::move(content));
    EXPECT_TRUE(result.over_operation_limit());
}

TEST(ContentTokenizer, OperandAccessors) {
    auto content = tokenize_content("<</MCID 7 /ActualText (fi)>> 2.5 /N [1] BDC");
    ASSERT_EQ(content.operations().size(), 1u);
    const Operation& operation = content.operations()[0];
    ASSERT_EQ(operation.operands.size(), 4u);
    const Operand* mcid = operation.operands[0].find("MCID");
    ASSERT_NE(mcid, nullptr);
    EXPECT_EQ(mcid->integer, 7);
    EXPECT_EQ(operation.operands[0].find("ActualText")->text(), "fi");
    EXPECT_EQ(operation.operands[0].find("None"), nullptr);
    EXPECT_EQ(operation.operands[1].number(), 2.5f);
    EXPECT_EQ(operation.operands[2].number(), std::nullopt);
    EXPECT_EQ(operation.operands[2].number_or(0.0f), 0.0f);
    EXPECT_TRUE(operation.operands[3].text().empty());
    EXPECT_EQ(operation.operands[3].items().size(), 1u);
    // Views stay valid when the result moves.
    ContentOperations moved = std::move(content);
    EXPECT_EQ(moved.operations()[0].operands[2].text(), "N");
}

TEST(ContentTokenizer, HugeNumbersAreInfiniteNotUndefined) {
    auto content = tokenize_content(std::string(60, '9') + ".5 -" + std::string(60, '9') + " 0." + std::string(60, '0') + "1 x");
    ASSERT_EQ(content.operations().size(), 1u);
    auto operands = content.operations()[0].operands;
    EXPECT_EQ(operands[0].number(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(operands[1].number(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(operands[2].number(), 0.0f);
}

TEST(ContentTokenizer, LongRealsRoundToTheNearestFloat) {
    // Reals with more digits than a float holds exactly, some on or next to
    // the midpoint between two floats, some too long for a 64-bit sum: each
    // reads as the float nearest its decimal value.
    const char* reals[] = {
        "16777217.0",          "16777219.0",          "33554435.00",         "16777217.000000001",
        "16777216.999999999",  "1.000000059604644775", "1.000000059604644776", "0.1000000000000000055",
        "9007199254740993.0",  "9007199254740992.5",  "0.0000000000000000000001", ".12345678",
        "12345678.",           "3.4028234663852886",  "0.30000001192092896",  "1234567890123456789.0",
    };
    for (const char* text : reals) {
        std::string_view digits(text);
        float expected = 0.0f;
        std::from_chars(digits.data(), digits.data() + digits.size(), expected, std::chars_format::fixed);
        auto content = tokenize_content(std::string(text) + " -" + text + " x");
        auto operands = content.operations()[0].operands;
        EXPECT_EQ(operands[0].number(), expected) << text;
        EXPECT_EQ(operands[1].number(), -expected) << text;
    }
}

TEST(ContentTokenizer, OperandsStayWithTheirOperationsWhenTheListGrows) {
    // Far more operands per byte than typical content, so that the operand
    // list grows while operations already view it.
    std::string content;
    for (int i = 0; i < 20'000; ++i) content += "/a/b/c/d/e/f/g/" + std::to_string(i) + " n ";
    auto result = tokenize_content(std::move(content));
    ASSERT_EQ(result.operations().size(), 20'000u);
    for (std::size_t i = 0; i < 20'000; ++i) {
        auto operands = result.operations()[i].operands;
        ASSERT_EQ(operands.size(), 8u);
        EXPECT_EQ(operands[0].text(), "a");
        ASSERT_EQ(operands[7].text(), std::to_string(i));
    }
}

TEST(ContentCommentStripping, KeepsStringsAndImageData) {
    struct Case {
        std::string content;
        std::string expected;
    } cases[] = {
        {"(50%) Tj", "(50%) Tj"},
        {"1 0 0 RG % red\r\nBT", "1 0 0 RG  \r\nBT"},
        {"(a\\) % b) Tj %c", "(a\\) % b) Tj  "},
        {"<25> Tj % x\n", "<25> Tj  \n"},
        {"/A%c\n", "/A \n"},
        // A ">" inside a string inside a dictionary does not end anything.
        {"<< /T (a>b%c) >> BDC", "<< /T (a>b%c) >> BDC"},
        {bytes("BI /W 1 ID %\x01 EI \xFE EI %c\nQ"), bytes("BI /W 1 ID %\x01 EI \xFE EI  \nQ")},
        // A stray closer is skipped by the tokenizer; comments after it still go.
        {"x) % c", "x)  "},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_content_comments(c.content), c.expected) << c.content;
}

// Interpreters switch on these codes: keywords that differ in a byte or in
// length must never share one, and longer keywords match no operator.
TEST(OperatorCode, TellsKeywordsApartByBytesAndLength) {
    const std::string_view keywords[] = {"'", "\"", "B", "B*", "b", "b*", "BDC", "BMC", "BT", "cm", "Do", "EMC",
                                         "ET", "f", "f*", "q", "Q", "re", "sc", "scn", "SCN", "T*", "Tf", "Tj",
                                         "TJ", "W", "W*"};
    for (std::string_view a : keywords) {
        EXPECT_NE(operator_code(a), 0u) << a;
        for (std::string_view b : keywords) {
            if (a == b) continue;
            EXPECT_NE(operator_code(a), operator_code(b)) << a << " vs " << b;
        }
    }
    EXPECT_NE(operator_code("Tj"), operator_code(std::string_view("\0Tj", 3)));
    EXPECT_NE(operator_code("f"), operator_code(std::string_view("\0f", 2)));
    EXPECT_EQ(operator_code(""), 0u);
    EXPECT_EQ(operator_code("scnx"), 0u);
}

}  // namespace
}  // namespace folioscope

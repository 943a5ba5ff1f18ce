#include <gtest/gtest.h>


#include "load/page_stats.hpp"

namespace folioscope {
namespace {

struct ScanCase {
    std::string name;
    std::string content;
    std::uint32_t text_ops;
    std::uint32_t path_ops;
    std::uint32_t font_ops;
    std::string chars;                  // the character set, as the bytes it holds
    std::vector<std::string> fonts{};   // the font names selected
};

std::string set_bytes(const CharacterSet& chars) {
    std::string bytes;
    for (std::size_t c = 0; c < chars.size(); ++c) {
        if (chars.test(c)) bytes += static_cast<char>(c);
    }
    return bytes;
}

std::string sorted(std::string bytes) {
    std::sort(bytes.begin(), bytes.end());
    bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
    return bytes;
}

std::vector<ScanCase> scan_cases() {
    return {
        {"Empty", "", 0, 0, 0, ""},
        {"LiteralTj", "(Hello)Tj", 1, 0, 0, "Helo"},
        {"AsteriskAfterTj", "(Hello)Tj*", 0, 0, 0, ""},
        {"BlanksBeforeOperator", "(a b) \n Tj\n", 1, 0, 0, "ab"},
        {"HexTj", "<48 65> Tj", 1, 0, 0, "He"},
        {"HexBadPairSkipped", "<4G65> Tj", 1, 0, 0, "e"},
        {"HexOddDigitIgnored", "<486> Tj", 1, 0, 0, "H"},
        {"HexBlanksAndZeroDropped", "<00 41 20 0a 62> Tj", 1, 0, 0, "Ab"},
        // Blanks are dropped from literal strings, but form feed and carriage
        // return decoded from hexadecimal are kept; a NUL in a literal is kept.
        {"HexFormFeedAndReturnKept", "<0c 0D 09 00 20 0a> Tj", 1, 0, 0, "\f\r"},
        {"LiteralBlanksDroppedNulKept", std::string("(\f\r\t\0 a) Tj", 11), 1, 0, 0, std::string("\0a", 2)},
        {"HexPairsAcrossBlanks", "<4 142 43> Tj", 1, 0, 0, "ABC"},
        // A ">" inside the operand's range is a byte that pairs like any other.
        {"HexCloseInsideOperand", "<41>42> Tj", 1, 0, 0, "A"},
        {"ArrayHexPairsAcrossBlanks", "[<4 1 4>(x) <42 >] TJ", 1, 0, 0, "ABx"},
        {"ArrayTJ", "[(A) 120 <42>] TJ", 1, 0, 0, "AB"},
        {"ArrayUnclosedHexEndsAtBracket", "[<414] TJ", 1, 0, 0, "A"},
        {"ArrayNestedLiteral", "[(a(b)c) -5 (d\\)e)] TJ", 1, 0, 0, "a(b)cd\\)e"},
        {"EscapedParenthesisIsText", "(a\\)b) Tj", 1, 0, 0, "a\\)b"},
        {"NestedLiteralKeepsInnerParens", "(x(y)z) Tj", 1, 0, 0, "x(y)z"},
        {"UnbalancedLiteralTakesNothing", "a)b) Tj", 1, 0, 0, ""},
        {"OperandAtContentStart", ") Tj", 1, 0, 0, ""},
        {"OtherOperandTakesNothing", "5 Tj", 1, 0, 0, ""},
        {"StringInsideStringCounts", "((Tj ) Tj", 2, 0, 0, "Tj"},
        {"FontSelection", "/F1 12 Tf", 0, 0, 1, "", {"F1"}},
        {"FontWithoutName", "12 Tf", 0, 0, 1, ""},
        {"FontOperatorGlued", "/F1 12 Tfx", 0, 0, 0, ""},
        {"FontFollowedByString", "/F2 9.5 Tf(x)Tj", 1, 0, 1, "x", {"F2"}},
        {"RepeatedFontNamesCountEveryOperator", "/F1 9 Tf /F2 9 Tf /F1 10 Tf /F2 9 Tf", 0, 0, 4, "", {"F1", "F2"}},
        {"SameFontNameTwiceInARow", "/F1 9 Tf /F1 9 Tf /F2 9 Tf /F1 9 Tf (a)Tj", 1, 0, 4, "a", {"F1", "F2"}},
        {"FontNameWithParenthesis", "/F(1 12 Tf", 0, 0, 1, ""},
        {"FontNameRawEscapes", "/A#20B 1 Tf", 0, 0, 1, "", {"A#20B"}},
        {"FontSizeGluedToName", "/F112 Tf", 0, 0, 1, "", {"F"}},
        {"OverlongNameIsNoName", "/" + std::string(128, 'x') + " 1 Tf", 0, 0, 1, ""},
        // Operators found after long runs of bytes that play no part (high
        // bytes sharing low halves with operator bytes, digits), at and across
        // sixteen-byte boundaries.
        {"OperatorsAfterLongPlainRuns",
         std::string(16, '\xA8') + "\n0 0 m " + std::string(15, '\xE3') + " 7 7 l " + std::string(33, '9') + " (zq) Tj S",
         1, 3, 0, "qz"},
        // Bytes with a role side by side over several blocks and the tail.
        {"DenseRoleBytesAcrossBlocks", "0 0 m 1 1 l 2 2 l S (cfhlmsBFSTrTj[<)Tj f", 1, 5, 0, "cfhlmsBFSTrTj[<"},
        {"LongestNameIsTaken", "q /" + std::string(127, 'x') + " 1 Tf", 0, 0, 1, "", {std::string(127, 'x')}},
        {"OverlongRunWithoutSlashIsNoName", std::string(300, 'x') + " 1 Tf", 0, 0, 1, ""},
        {"PathOperators", "0 0 m 10 10 l S", 0, 3, 0, ""},
        {"BStarNotCounted", "10 10 l\nB*", 0, 1, 0, ""},
        {"RectangleAndEvenOddFill", "0 0 10 10 re f*", 0, 2, 0, ""},
        {"CurveAndClose", "1 2 3 4 5 6 c h f F B s", 0, 6, 0, ""},
        {"UncountedOperators", "b b* B* n v y W W* ' \"", 0, 0, 0, ""},
        {"GluedLettersAreNotOperators", "mm ll ref Sf", 0, 0, 0, ""},
    };
}

class ContentScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ContentScan, CountsOperatorsAndOperandBytes) {
    const ScanCase& c = GetParam();
    CharacterSet chars;
    FontNameSet fonts;
    const ContentScanCounts counts = scan_content_operators(c.content, chars, fonts);
    EXPECT_EQ(counts.text_ops, c.text_ops);
    EXPECT_EQ(counts.path_ops, c.path_ops);
    EXPECT_EQ(counts.font_ops, c.font_ops);
    EXPECT_EQ(counts.image_count, 0u);
    EXPECT_EQ(set_bytes(chars), sorted(c.chars));
    EXPECT_EQ(fonts, FontNameSet(c.fonts.begin(), c.fonts.end()));
}

INSTANTIATE_TEST_SUITE_P(PdfDetector, ContentScan, ::testing::ValuesIn(scan_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// Operands that a backward walk would re-read for every operator: the scan
// must stay linear (each input is a few MB; a quadratic scan would not finish).
TEST(PdfDetector, HostileOperandsStayLinear) {
    const std::size_t n = 1'000'000;
    std::string repeated_close(n, 'a');
    for (std::size_t i = 0; i < n / 4; ++i) repeated_close += ")Tj\n";
    std::string nested_literals;
    for (std::size_t i = 0; i < n / 4; ++i) nested_literals += '(';
    for (std::size_t i = 0; i < n / 4; ++i) nested_literals += "a)Tj\n";
    std::string hex = "<" + std::string(n, '4');
    for (std::size_t i = 0; i < n / 4; ++i) hex += ">Tj\n";
    std::string arrays = "[" + std::string(n, '1');
    for (std::size_t i = 0; i < n / 4; ++i) arrays += "]TJ\n";
    std::string names = "/" + std::string(n, 'x');
    for (std::size_t i = 0; i < n / 4; ++i) names += "1Tf<";

    for (const std::string* content : {&repeated_close, &nested_literals, &hex, &arrays, &names}) {
        CharacterSet chars;
        FontNameSet fonts;
        const ContentScanCounts counts = scan_content_operators(*content, chars, fonts);
        EXPECT_EQ(counts.text_ops + counts.font_ops, n / 4);
        EXPECT_LE(fonts.size(), 1u);
    }
}

}  // namespace
}  // namespace folioscope

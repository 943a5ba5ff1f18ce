#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/shown_strings.hpp"
#include "load/text_strings.hpp"

namespace folioscope {
namespace {

using namespace std::string_literals;

ToUnicodeMap map_of(std::uint8_t code_width, const std::vector<std::pair<std::uint16_t, std::string>>& entries) {
    ToUnicodeMap map;
    map.code_width = code_width;
    for (const auto& [code, text] : entries) map.chars.set(code, text);
    return map;
}

std::optional<std::string> decode(std::string_view bytes, const FontTables& tables, const FontDecoderTable& table = {},
                                  const std::string& font = "F1") {
    DecodingCache cache;
    return decode_shown_bytes(bytes, font, tables, table, cache);
}

// A one-byte table writes each defined code as UTF-8 of one to four bytes
// and drops undefined ones, at the start, the middle and the end.
TEST(FontEncoding, OneByteTableWritesEveryLengthOfCharacter) {
    FontEncoding encoding;
    encoding.kind = FontEncoding::Kind::OneByte;
    encoding.table.fill(undefined_code_point);
    encoding.table['a'] = U'a';
    encoding.table['e'] = U'\u00E9';
    encoding.table['k'] = U'\u20AC';
    encoding.table['g'] = U'\U0001D11E';
    EXPECT_EQ(decode_with_font_encoding(encoding, "aekg"), "a\u00E9\u20AC\U0001D11E");
    EXPECT_EQ(decode_with_font_encoding(encoding, "xaxgx"), "a\U0001D11E");
    EXPECT_EQ(decode_with_font_encoding(encoding, "xx"), "");
    EXPECT_EQ(decode_with_font_encoding(encoding, std::string(1000, 'g')).value().size(), 4000U);
}

TEST(PlausibilityScore, CountsLettersSpacesWordsAndPenalties) {
    struct Case {
        std::string text;
        std::int32_t score;
    } cases[] = {
        {"the cat", 18},              // 6 letters + 2 × 1 space + 10 × 1 word
        {"\xC3\xA9", -2},             // one other character
        {"", 0},
        {"qwrtzpsdfghjklxc", 1},      // 16 letters, no common word
        {"a1\x01", 1 + 1 + 10 - 6},   // a control character costs 3 points
        {"\xEF\xBF\xBD", -6},
        {"\xE6\x97\xA5\xE6\x9C\xAC", 2},  // CJK ideographs count as letters
    };
    for (const Case& c : cases) EXPECT_EQ(plausibility_score(c.text), c.score) << c.text;
}

TEST(DecodeViaCodespace, EmptyWhenMostCodesAreUnmapped) {
    const ToUnicodeMap map = map_of(2, {{1, "A"}, {2, "B"}});
    EXPECT_EQ(decode_via_codespace(map, std::string("\x00\x01\x00\x09\x00\x0A\x00\x0B", 8)), "");
    EXPECT_EQ(decode_via_codespace(map, std::string("\x00\x01\x00\x02\x00\x0A\x00\x0B", 8)), "AB");
    ToUnicodeMap identity = map;
    identity.codes_are_unicode = true;  // unmapped codes stand for themselves, controls do not
    EXPECT_EQ(decode_via_codespace(identity, std::string("\x00\x01\x00\x43\x00\x0A\x00\x85", 8)), "AC\n");
    // One-byte codes keep unmapped printable bytes but count them.
    EXPECT_EQ(decode_via_codespace(map_of(1, {{0x61, "x"}}), "ab"), "xb");
}

TEST(DecodeShownString, CascadeWithoutDecoder) {
    FontTables plain;
    EXPECT_EQ(decode("\xFE\xFF\x00H\x00i"s, plain), "Hi");
    EXPECT_EQ(decode(std::string("\x00H\x00i", 4), plain), "Hi");  // UTF-16 without a mark
    EXPECT_EQ(decode("caf\xC3\xA9", plain), "caf\xC3\xA9");          // UTF-8
    EXPECT_EQ(decode("\xE9t\xE9", plain), "\xC3\xA9t\xC3\xA9");        // Latin-1 fallback

    FontTables differences;
    DifferencesMap map;
    map.set(0x41, U'\u00C4');
    differences.differences.maps["F1"] = map;
    EXPECT_EQ(decode("A\nB", differences), "\xC3\x84" "B");

    FontTables dingbats;
    dingbats.base_fonts["F1"] = "Wingdings-Regular";
    EXPECT_EQ(decode("\xFC\xA7" "A", dingbats), "\xE2\x9C\x93\xE2\x80\xA2" "A");
}

TEST(DecodeShownString, FontDecoderMapsAndFinalPass) {
    FontTables tables;
    tables.inline_decoders["F1"] = FontDecoder{map_of(1, {{0x62, "\xEF\x82\xB7"}, {0x63, "fi"}}), {}, {}};
    EXPECT_EQ(decode("bc", tables), "\xE2\x80\xA2" "fi");

    // Two-byte codes: an odd-length string is first read one byte a code.
    FontTables cid;
    cid.inline_decoders["F1"] = FontDecoder{map_of(2, {{0x41, "a"}, {0x42, "b"}, {0x43, "c"}, {0x4142, "X"}}), {}, {}};
    EXPECT_EQ(decode("ABC", cid), "abc");
    EXPECT_EQ(decode("AB", cid), "X");
}

TEST(DecodeShownString, FontEncodingSteps) {
    // A font whose decoder rejects everything and whose encoding gives U+FFFD.
    FontTables tables;
    tables.inline_decoders["F1"] = FontDecoder{map_of(2, {{0x0101, "A"}}), {}, {}};
    FontEncoding unicode_map;
    unicode_map.kind = FontEncoding::Kind::UnicodeMap;
    unicode_map.map = &tables.inline_decoders["F1"].primary;
    tables.encodings["F1"] = unicode_map;
    EXPECT_EQ(decode("Hi", tables), "Hi");                      // printable ASCII: the bytes themselves
    EXPECT_EQ(decode("\x90\x91", tables), std::nullopt);        // a decoder was seen: no text at all

    FontTables one_byte;
    FontEncoding win;
    win.kind = FontEncoding::Kind::OneByte;
    win.table = standard_encoding_table(StandardEncoding::WinAnsi);
    one_byte.encodings["F1"] = win;
    EXPECT_EQ(decode("\x93quoted\x94", one_byte), "\xE2\x80\x9Cquoted\xE2\x80\x9D");
}

TEST(DecodeShownString, LetterCaseGuardOnlyForAsciiLetterMaps) {
    // A map whose letter codes are ASCII: a capital mapped to another small
    // letter is a broken entry, and the byte itself is used.
    std::vector<std::pair<std::uint16_t, std::string>> ascii;
    for (char c = 'a'; c <= 'z'; ++c) ascii.emplace_back(static_cast<std::uint16_t>(c), std::string(1, c));
    ascii.emplace_back('D', "z");
    FontTables ascii_tables;
    ascii_tables.inline_decoders["F1"] = FontDecoder{map_of(1, ascii), {}, {}};
    EXPECT_EQ(decode("Dab", ascii_tables), "Dab");

    // A subset font numbering glyphs in order of use maps letter codes to
    // other letters, correctly.
    FontTables subset;
    subset.inline_decoders["F1"] =
        FontDecoder{map_of(1, {{'D', "z"}, {'H', "x"}, {'E', "o"}, {'F', "n"}, {'G', "e"}}), {}, {}};
    EXPECT_EQ(decode("GHEFG", subset), "exone");
}

TEST(DecodeShownString, MapChoiceIsKeptPerFont) {
    // The first map reads digits, the second words; after 240 bytes the
    // choice is fixed for the page.
    ToUnicodeMap first = map_of(2, {});
    ToUnicodeMap second = map_of(2, {});
    const std::string word = "the ";
    for (std::uint16_t code = 1; code <= 4; ++code) {
        first.chars.set(code, std::string(1, static_cast<char>('0' + code)));
        second.chars.set(code, std::string(1, word[code - 1]));
    }
    const std::string bytes("\x00\x01\x00\x02\x00\x03\x00\x04", 8);
    FontTables tables;
    tables.inline_decoders["F1"] = FontDecoder{first, second, {}};
    tables.inline_decoders["F2"] = FontDecoder{first, second, {}};
    FontDecoderTable table;
    DecodingCache cache;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(decode_shown_bytes(bytes, "F1", tables, table, cache), "the ");
    EXPECT_EQ(cache.by_decoder.size(), 1U);
    EXPECT_EQ(cache.by_decoder.begin()->second.choice, MapChoice::Second);
    // Fonts without a key in the document table never share an entry.
    decode_shown_bytes(bytes, "F2", tables, table, cache);
    EXPECT_EQ(cache.by_decoder.size(), 2U);
}

TEST(DecodeShownString, NonStringOperandGivesNothing) {
    FontTables tables;
    DecodingCache cache;
    Operand number;
    number.kind = OperandKind::Integer;
    EXPECT_EQ(decode_shown_string(number, "F1", tables, FontDecoderTable{}, cache), std::nullopt);
}

TEST(TextStrings, DecodesByMarkOrPdfDocEncoding) {
    EXPECT_EQ(decode_text_string("\xFE\xFF\x00H\x00i\x00"s), "Hi");        // odd last byte dropped
    EXPECT_EQ(decode_text_string("\xFE\xFF\xD8\x3D\xDE\x00"s), "\xF0\x9F\x98\x80");
    EXPECT_EQ(decode_text_string("\xFE\xFF\xDC\x00"s), "\xEF\xBF\xBD");    // unpaired surrogate
    EXPECT_EQ(decode_text_string("\xEF\xBB\xBF" "caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(decode_text_string("caf\xE9 \x8D\x93"), "caf\xC3\xA9 \xE2\x80\x9C\xEF\xAC\x81");  // PDFDocEncoding, not U+FFFD
}

}  // namespace
}  // namespace folioscope

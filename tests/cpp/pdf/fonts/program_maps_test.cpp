#include "fonts/program_maps.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace folioscope {
namespace {

std::string read_fixture_font(const std::string& name) {
  std::ifstream in(std::string(QV_FIXTURES_DIR) + "/fonts/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::uint16_t, std::string> chars_of(const ToUnicodeMap& map) {
  std::map<std::uint16_t, std::string> chars;
  map.chars.for_each([&](std::uint16_t code, std::string_view text) { chars[code] = std::string(text); });
  return chars;
}

std::map<std::uint32_t, char32_t> glyph_map_of(const std::string& bytes) {
  std::map<std::uint32_t, char32_t> out;
  auto program = FontProgram::parse(bytes);
  if (!program) return out;
  auto glyphs = truetype_gid_unicode_map(*program);
  if (!glyphs) return out;
  for (std::uint32_t glyph = 0; glyph < glyphs->glyph_count(); ++glyph) {
    if (auto code_point = glyphs->find(glyph)) out[glyph] = *code_point;
  }
  return out;
}

TEST(ProgramMaps, GlyphCodePointsFromCmapsOrNames) {
  EXPECT_EQ(glyph_map_of(read_fixture_font("mac_and_unicode.ttf")),
            (std::map<std::uint32_t, char32_t>{{36, U'A'}, {37, U'B'}}));
  // The Windows Symbol subtable's code points enter as they are.
  EXPECT_EQ(glyph_map_of(read_fixture_font("symbol_only.ttf")),
            (std::map<std::uint32_t, char32_t>{{3, U'\uF020'}, {5, U'\uF041'}}));
  // Without cmap: post names through the glyph list (suffixes cut); ligature
  // names the list does not know stay unmapped here.
  EXPECT_EQ(glyph_map_of(read_fixture_font("names_only.ttf")),
            (std::map<std::uint32_t, char32_t>{
                {1, U'a'}, {2, U'b'}, {4, U'A'}, {5, U'\uFB01'}, {12, U'\u20AC'}}));
  // CFF outlines: the names come from the CFF charset.
  EXPECT_EQ(glyph_map_of(read_fixture_font("cff_names.otf")),
            (std::map<std::uint32_t, char32_t>{{1, U'A'}, {2, U'B'}, {3, U'\uFB01'}}));
}

TEST(ProgramMaps, SimpleFontMapsThroughTheMacintoshRomanSubtableFirst) {
  auto map = font_program_glyph_map(read_fixture_font("mac_and_unicode.ttf"));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->code_width, 1);
  EXPECT_TRUE(map->ranges.empty());
  EXPECT_FALSE(map->codes_are_unicode);
  // Code 65 reaches glyph 36 through the Macintosh Roman subtable; code 66 is
  // not in it, although the Windows subtable maps U+0042.
  EXPECT_EQ(chars_of(*map), (std::map<std::uint16_t, std::string>{{65, "A"}}));
}

TEST(ProgramMaps, SymbolSubtableIsReadAtF000AndFolded) {
  auto map = font_program_glyph_map(read_fixture_font("symbol_only.ttf"));
  ASSERT_TRUE(map);
  EXPECT_EQ(chars_of(*map), (std::map<std::uint16_t, std::string>{{0x20, " "}, {0x41, "A"}}));
}

TEST(ProgramMaps, ASubtableThatReachesNoMappedGlyphGivesNone) {
  // The Macintosh Roman subtable is used alone, and the glyphs it reaches
  // have no code point; the glyph names are not consulted.
  EXPECT_FALSE(font_program_glyph_map(read_fixture_font("mac_unreached.ttf")));
}

TEST(ProgramMaps, GlyphIdsAndNamesWithoutCmap) {
  auto map = font_program_glyph_map(read_fixture_font("names_only.ttf"));
  ASSERT_TRUE(map);
  EXPECT_EQ(chars_of(*map), (std::map<std::uint16_t, std::string>{
                                {1, "a"},
                                {2, "b"},
                                {3, "Th"},              // T_h: a ligature of T and h
                                {4, "A"},               // A.sc
                                {5, "\xEF\xAC\x81"},    // f_i: the glyph list's U+FB01
                                {6, "tz"},              // a two-letter ligature name
                                {8, "T1"},              // T_1: "1" taken as the character it is
                                {12, "\xE2\x82\xAC"},   // uni20AC
                            }));
  // ft (unknown), a__b, _x and x_ (empty parts) and .notdef stay unmapped.
}

TEST(ProgramMaps, CodesSelectingGlyphsReadTheGlyphNames) {
  auto glyphs = code_selected_glyphs(read_fixture_font("mac_subset.ttf"));
  ASSERT_TRUE(glyphs && glyphs->selects_by_code && glyphs->names);
  EXPECT_EQ(glyphs->names->code_width, 1);
  EXPECT_EQ(chars_of(*glyphs->names), (std::map<std::uint16_t, std::string>{{' ', " "},
                                                                            {'J', "T"},
                                                                            {')', "a"},
                                                                            {'*', "b"},
                                                                            {'.', "l"},
                                                                            {';', "e"},
                                                                            {',', "s"},
                                                                            {'@', "\xEF\xAC\x81"}}));  // g9 at "~": unknown
  // A Unicode subtable: the encoding picks glyphs by character.
  glyphs = code_selected_glyphs(read_fixture_font("mac_and_unicode.ttf"));
  ASSERT_TRUE(glyphs);
  EXPECT_FALSE(glyphs->selects_by_code);
  // Codes pick glyphs whose names the glyph list does not know: nothing to read.
  glyphs = code_selected_glyphs(read_fixture_font("symbol_only.ttf"));
  ASSERT_TRUE(glyphs);
  EXPECT_TRUE(glyphs->selects_by_code);
  EXPECT_FALSE(glyphs->names);
  EXPECT_FALSE(code_selected_glyphs("not a font"));
}

TEST(ProgramMaps, CidMapIsKeyedByGlyphId) {
  auto map = cid_unicode_via_truetype(read_fixture_font("cff_unicode.otf"));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->code_width, 2);
  EXPECT_EQ(chars_of(*map), (std::map<std::uint16_t, std::string>{{1, "A"}, {2, "B"}}));
  EXPECT_FALSE(cid_unicode_via_truetype("not a font"));
  EXPECT_FALSE(font_program_glyph_map(""));
}

TEST(ProgramMaps, RepeatedFullRepertoireSubtablesAreWalkedWithinTheBound) {
  // 300 subtables each mapping all 1,114,112 code points to glyph 1: the walk
  // stops at the code point bound instead of visiting every one of them.
  const std::string bytes = read_fixture_font("many_cmaps.ttf");
  EXPECT_EQ(glyph_map_of(bytes), (std::map<std::uint32_t, char32_t>{{1, U'\0'}}));
  // Without a Macintosh or Windows subtable, codes are glyph ids.
  auto map = font_program_glyph_map(bytes);
  ASSERT_TRUE(map);
  EXPECT_EQ(chars_of(*map), (std::map<std::uint16_t, std::string>{{1, std::string(1, '\0')}}));
}

}  // namespace
}  // namespace folioscope

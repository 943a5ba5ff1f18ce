/*
 * Parses fixture fonts from disk and checks what FontProgram reads from them: which inputs it
 * accepts, the cmap subtables with their code-to-glyph lookups, and the glyph names. Each test
 * loads the bytes, parses them into an optional program and asserts that it exists before using
 * it. A subtable is picked from subtables() and handed back to glyph_for_code or visit_codes, so
 * lookups apply to one subtable at a time.
 */
#include "fonts/font_program.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace folioscope {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string read_fixture_font(const std::string& name) {
  std::ifstream in(std::string(QV_FIXTURES_DIR) + "/fonts/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontProgram, AcceptsOnlySfntTags) {
  const std::string truetype = read_fixture_font("mac_and_unicode.ttf");
  // Without this check a missing fixture would show up as a parser failure.
  ASSERT_FALSE(truetype.empty());
  EXPECT_TRUE(FontProgram::parse(truetype).has_value());
  EXPECT_TRUE(FontProgram::parse(read_fixture_font("cff_names.otf")).has_value());

  // A bare CFF program (the CFF table of an OpenType font) is refused, as are
  // a Type 1 program, junk and empty input.
  std::string bare_cff = "\x01\x00\x04\x02" + std::string(64, '\0');
  EXPECT_FALSE(FontProgram::parse(bare_cff).has_value());
  EXPECT_FALSE(FontProgram::parse("%!PS-AdobeFont-1.0: Foo").has_value());
  EXPECT_FALSE(FontProgram::parse("").has_value());
  // The tag is right, but nothing follows it, so there is no table directory to read.
  EXPECT_FALSE(FontProgram::parse(std::string("\x00\x01\x00\x00", 4)).has_value());
  EXPECT_FALSE(FontProgram::parse(truetype.substr(0, truetype.size() / 3)).has_value());
}

TEST(FontProgram, ReadsCmapSubtablesInTableOrder) {
  const std::string bytes = read_fixture_font("mac_and_unicode.ttf");
  auto program = FontProgram::parse(bytes);
  ASSERT_TRUE(program);
  ASSERT_EQ(program->subtables().size(), 2u);
  const CmapSubtable mac = program->subtables()[0];
  const CmapSubtable windows = program->subtables()[1];
  EXPECT_EQ(mac.platform_id, 1);
  EXPECT_EQ(mac.encoding_id, 0);
  EXPECT_EQ(mac.format, 0);
  EXPECT_EQ(windows.platform_id, 3);
  EXPECT_EQ(windows.format, 4);
  EXPECT_EQ(program->glyph_for_code(mac, 65), 36);
  // Code 66 is missing from the Macintosh subtable, although the Windows one maps it to glyph 37.
  EXPECT_EQ(program->glyph_for_code(mac, 66), std::nullopt);
  EXPECT_EQ(program->glyph_for_code(windows, 0x42), 37);

  std::vector<std::uint32_t> codes;
  program->visit_codes(windows, 0x10FFFF, 100, [&](std::uint32_t code, std::uint16_t glyph) {
    codes.push_back(code);
    EXPECT_EQ(program->glyph_for_code(windows, code), glyph);
    return true;
  });
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{0x41, 0x42}));
  // The third argument caps the visit: with a cap of 1 only the first of the two codes is visited,
  // and the return value counts it.
  EXPECT_EQ(program->visit_codes(windows, 0x10FFFF, 1, [](std::uint32_t, std::uint16_t) { return true; }), 1u);
  EXPECT_EQ(program->glyph_count(), 40u);
  EXPECT_EQ(program->glyph_name(36), "A");
}

TEST(FontProgram, GlyphNamesFromPostOrCff) {
  const std::string truetype = read_fixture_font("names_only.ttf");
  auto names = FontProgram::parse(truetype);
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->subtables().empty());
  EXPECT_EQ(names->glyph_name(3), "T_h");
  EXPECT_EQ(names->glyph_name(4), "A.sc");
  // A glyph id beyond the end of the font gives no name.
  EXPECT_EQ(names->glyph_name(500), std::nullopt);

  const std::string opentype = read_fixture_font("cff_names.otf");
  auto cff = FontProgram::parse(opentype);
  ASSERT_TRUE(cff);
  EXPECT_EQ(cff->glyph_name(2), "B.sc");
  EXPECT_EQ(cff->glyph_name(3), "f_i");
}

}  // namespace
}  // namespace folioscope

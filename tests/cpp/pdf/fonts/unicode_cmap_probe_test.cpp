#include "fonts/unicode_cmap_probe.hpp"

#include <gtest/gtest.h>

#include "pdf_support/font_fixtures.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;

// Whether the probe finds a Unicode subtable in a program stream holding
// `program`, with the given extra dictionary entries.
bool probe(const std::string& program, bool compress, const std::string& extra = "") {
  PdfBuilder pdf;
  const int file = pdf.add_stream("/Length1 " + std::to_string(program.size()) + " " + extra, program, compress);
  const Document document = testing::load_with_fonts(pdf, "/F1 << /Subtype /TrueType >>");
  const auto stream = document.object(ObjectId{static_cast<std::uint32_t>(file), 0});
  return stream && surely_maps_unicode(document, *stream);
}

// The fixture fonts followed by data of their glyphs' size, as a real
// program's outlines follow its cmap table.
std::string with_outlines(const std::string& program) { return program + std::string(1 << 16, '\0'); }

// Sure only of a sound Unicode subtable of format 4 or 12 reached through
// Flate alone (or no filter) near the program's start; anything else is
// left to the whole program.
TEST(UnicodeCmapProbe, SureOnlyOfASoundUnicodeSubtable) {
  const std::string unicode = with_outlines(testing::read_fixture_font("mac_and_unicode.ttf"));
  EXPECT_TRUE(probe(unicode, true));
  EXPECT_TRUE(probe(unicode, false));
  EXPECT_TRUE(probe(with_outlines(testing::read_fixture_font("central_european.ttf")), true));
  // A cmap table at the end of a compressed program is cheaper to reach by
  // inflating it all.
  EXPECT_FALSE(probe(testing::read_fixture_font("mac_and_unicode.ttf"), true));
  EXPECT_FALSE(probe(testing::read_fixture_font("mac_subset.ttf"), true));     // Macintosh Roman only
  EXPECT_FALSE(probe(testing::read_fixture_font("symbol_only.ttf"), true));    // Windows Symbol only
  EXPECT_FALSE(probe(testing::read_fixture_font("names_only.ttf"), true));     // no cmap table
  EXPECT_FALSE(probe(testing::read_fixture_font("many_cmaps.ttf"), true));     // format 13 only
  EXPECT_FALSE(probe(unicode.substr(0, 40), true));                            // cut before its cmap table
  EXPECT_FALSE(probe(unicode, true, "/DecodeParms << /Predictor 12 /Columns 4 >>"));
  EXPECT_FALSE(probe("not a font program at all", true));
}

std::string be16(unsigned value) { return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)}; }
std::string be32(unsigned value) { return be16(value >> 16) + be16(value & 0xFFFF); }

// An sfnt program whose only table is a cmap holding one Windows Unicode
// subtable with the given bytes.
std::string program_with_subtable(const std::string& subtable) {
  const std::string cmap = be16(0) + be16(1) + be16(3) + be16(10) + be32(12) + subtable;
  return std::string("\x00\x01\x00\x00", 4) + be16(1) + be16(16) + be16(0) + be16(0) + "cmap" + be32(0) +
         be32(28) + be32(static_cast<unsigned>(cmap.size())) + cmap;
}

// Lengths and counts that run past the table are no sound subtable, and
// are never read past.
TEST(UnicodeCmapProbe, SubtablesThatRunPastTheTableAreNotSound) {
  const std::string one_group = be32(0x41) + be32(0x41) + be32(1);
  EXPECT_TRUE(probe(program_with_subtable(be16(12) + be16(0) + be32(28) + be32(0) + be32(1) + one_group), false));
  EXPECT_FALSE(probe(program_with_subtable(be16(12) + be16(0) + be32(0) + be32(0) + be32(0xFFFFFFFF)), false));
  EXPECT_FALSE(probe(program_with_subtable(be16(12) + be16(0) + be32(28) + be32(0) + be32(3) + one_group), false));
  EXPECT_FALSE(probe(program_with_subtable(be16(4) + be16(0xFFFF) + be16(0) + be16(0xFFFE)), false));
}

}  // namespace
}  // namespace folioscope

#include "fonts/program_maps.hpp"

#include <algorithm>
#include <string>

#include "core/limits.hpp"
#include "core/utf8.hpp"
#include "cmap/glyph_names.hpp"

namespace folioscope {

namespace {

constexpr char32_t last_code_point = 0x10FFFF;

bool is_unicode_scalar(std::uint32_t code) { return code <= last_code_point && (code < 0xD800 || code > 0xDFFF); }

// Subtables that give Unicode code points (or Windows Symbol ones, usually
// U+F020 to U+F0FF, taken as they are).
bool gives_code_points(const CmapSubtable& subtable) {
  if (subtable.platform_id == 0) return true;
  if (subtable.platform_id != 3) return false;
  if (subtable.encoding_id == 0 || subtable.encoding_id == 1) return true;
  return subtable.encoding_id == 10 && (subtable.format == 12 || subtable.format == 13);
}

// A glyph name resolved through the glyph list; a name that is empty once cut
// at its first "." (".notdef") resolves to nothing.
std::optional<char32_t> resolve_glyph_name(std::string_view name) {
  if (name.substr(0, name.find('.')).empty()) return std::nullopt;
  return glyph_name_to_unicode(name);
}

void fill_from_cmaps(const FontProgram& program, GlyphMap& glyphs) {
  std::size_t budget = quorvane::limits::font_cmap_code_points;
  for (const CmapSubtable& subtable : program.subtables()) {
    if (budget == 0) break;
    if (!gives_code_points(subtable)) continue;
    budget -= program.visit_codes(subtable, last_code_point, budget, [&](std::uint32_t code, std::uint16_t glyph) {
      if (is_unicode_scalar(code)) glyphs.add_if_absent(glyph, static_cast<char32_t>(code));
      // Every glyph has its code point: later codes cannot add anything.
      return glyphs.size() < glyphs.glyph_count();
    });
  }
}

void fill_from_glyph_names(const FontProgram& program, GlyphMap& glyphs) {
  for (unsigned glyph = 0; glyph < program.glyph_count() && glyph <= 0xFFFF; ++glyph) {
    const auto name = program.glyph_name(static_cast<std::uint16_t>(glyph));
    if (!name) continue;
    if (auto code_point = resolve_glyph_name(*name)) glyphs.add_if_absent(glyph, *code_point);
  }
}

std::string utf8_of(char32_t code_point) {
  std::string text;
  quorvane::append_utf8(text, code_point);
  return text;
}

// The first Macintosh Roman subtable, else the first Windows Symbol one, else
// the first Windows Unicode BMP one.
const CmapSubtable* simple_font_subtable(const FontProgram& program) {
  for (auto [platform, encoding] : {std::pair{1, 0}, std::pair{3, 0}, std::pair{3, 1}}) {
    const auto& subtables = program.subtables();
    auto found = std::find_if(subtables.begin(), subtables.end(), [&](const CmapSubtable& subtable) {
      return subtable.platform_id == platform && subtable.encoding_id == encoding;
    });
    if (found != subtables.end()) return &*found;
  }
  return nullptr;
}

void map_codes_through_subtable(const FontProgram& program, const CmapSubtable& subtable, const GlyphMap& glyphs,
                                CodeTextTable& chars) {
  const bool symbol = subtable.platform_id == 3 && subtable.encoding_id == 0;
  for (std::uint32_t code = 32; code <= 255; ++code) {
    const auto glyph = program.glyph_for_code(subtable, symbol ? 0xF000 + code : code);
    if (!glyph) continue;
    auto code_point = glyphs.find(*glyph);
    if (!code_point) continue;
    // Symbol fonts put their characters at U+F000 + code; fold them back.
    if (*code_point >= 0xF000 && *code_point <= 0xF0FF) *code_point -= 0xF000;
    chars.set(static_cast<std::uint16_t>(code), utf8_of(*code_point));
  }
}

std::optional<std::string> glyph_name_text(std::string_view name) {
  if (auto text = glyph_name_to_text(name)) return text;
  // Two-letter ligature names that the glyph list does not know.
  const std::string_view cut = name.substr(0, name.find('.'));
  if (cut == "ti" || cut == "tt" || cut == "tz") return std::string(cut);
  return std::nullopt;
}

void map_glyph_ids(const FontProgram& program, const GlyphMap& glyphs, CodeTextTable& chars) {
  const unsigned last = std::min(255U, program.glyph_count() - 1);
  for (unsigned glyph = 0; glyph <= last; ++glyph) {
    if (auto code_point = glyphs.find(glyph)) chars.set(static_cast<std::uint16_t>(glyph), utf8_of(*code_point));
  }
  for (unsigned glyph = 0; glyph <= last; ++glyph) {
    if (chars.contains(static_cast<std::uint16_t>(glyph))) continue;
    const auto name = program.glyph_name(static_cast<std::uint16_t>(glyph));
    if (!name) continue;
    if (auto text = glyph_name_text(*name)) chars.set(static_cast<std::uint16_t>(glyph), *text);
  }
}

bool is_unicode_subtable(const CmapSubtable& subtable) {
  return subtable.platform_id == 0 ||
         (subtable.platform_id == 3 && (subtable.encoding_id == 1 || subtable.encoding_id == 10));
}

// The subtable by which a code selects its glyph in a program without a
// Unicode subtable: the first Macintosh Roman one, else the first Windows
// Symbol one; none when the program has a Unicode subtable or neither.
const CmapSubtable* code_selecting_subtable(const FontProgram& program) {
  const auto& subtables = program.subtables();
  if (std::any_of(subtables.begin(), subtables.end(), is_unicode_subtable)) return nullptr;
  return simple_font_subtable(program);  // Macintosh Roman, else Windows Symbol: no Unicode one is left
}

}  // namespace

std::optional<CodeSelectedGlyphs> code_selected_glyphs(std::string_view program_bytes) {
  const auto program = FontProgram::parse(program_bytes);
  if (!program) return std::nullopt;
  const CmapSubtable* subtable = code_selecting_subtable(*program);
  if (subtable == nullptr) return CodeSelectedGlyphs{};
  const bool symbol = subtable->platform_id == 3;
  ToUnicodeMap map;
  map.code_width = 1;
  for (std::uint32_t code = 32; code <= 255; ++code) {
    const auto glyph = program->glyph_for_code(*subtable, symbol ? 0xF000 + code : code);
    if (!glyph) continue;
    const auto name = program->glyph_name(*glyph);
    if (!name) continue;
    if (auto text = glyph_name_text(*name)) map.chars.set(static_cast<std::uint16_t>(code), *text);
  }
  if (map.chars.empty()) return CodeSelectedGlyphs{true, std::nullopt};
  return CodeSelectedGlyphs{true, std::move(map)};
}

std::optional<GlyphMap> truetype_gid_unicode_map(const FontProgram& program) {
  GlyphMap glyphs(program.glyph_count());
  fill_from_cmaps(program, glyphs);
  if (glyphs.size() == 0) fill_from_glyph_names(program, glyphs);
  if (glyphs.size() == 0) return std::nullopt;
  return glyphs;
}

std::optional<ToUnicodeMap> cid_unicode_via_truetype(std::string_view program_bytes) {
  const auto program = FontProgram::parse(program_bytes);
  if (!program) return std::nullopt;
  const auto glyphs = truetype_gid_unicode_map(*program);
  if (!glyphs) return std::nullopt;
  ToUnicodeMap map;
  map.code_width = 2;
  for (std::uint32_t glyph = 0; glyph < glyphs->glyph_count() && glyph <= 0xFFFF; ++glyph) {
    if (auto code_point = glyphs->find(glyph)) map.chars.set(static_cast<std::uint16_t>(glyph), utf8_of(*code_point));
  }
  return map;
}

std::optional<ToUnicodeMap> font_program_glyph_map(std::string_view program_bytes) {
  const auto program = FontProgram::parse(program_bytes);
  if (!program) return std::nullopt;
  const auto glyphs = truetype_gid_unicode_map(*program);
  if (!glyphs) return std::nullopt;
  ToUnicodeMap map;
  map.code_width = 1;
  // A font with a Macintosh Roman, Windows Symbol or Windows Unicode subtable
  // is read through it alone, even when it maps nothing.
  if (const CmapSubtable* subtable = simple_font_subtable(*program)) {
    map_codes_through_subtable(*program, *subtable, *glyphs, map.chars);
  } else {
    map_glyph_ids(*program, *glyphs, map.chars);
  }
  if (map.chars.empty()) return std::nullopt;
  return map;
}

}  // namespace folioscope

#include "fonts/font_widths.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/utf8.hpp"
#include "fonts/differences.hpp"
#include "encodings/standard_encodings.hpp"
#include "fonts/standard_font_widths.hpp"
#include "fonts/pdf_values.hpp"

namespace folioscope {

namespace {

using fonts_detail::direct_value16;
using fonts_detail::is_direct_number;

// The W array: "c [w1 w2 ...]" gives consecutive CIDs from c their widths,
// "c_first c_last w" gives the range one width. Malformed entries are
// skipped as the walk allows; later entries replace earlier ones.
CodeWidths read_w_array(const Object& w) {
  CodeWidthsBuilder builder;
  const std::size_t size = w.size();
  std::size_t i = 0;
  while (i < size) {
    const auto first = direct_value16(w.at(i));
    if (!first) {
      i += 1;
      continue;
    }
    if (i + 1 >= size) break;
    const Object next = w.at(i + 1);
    if (is_direct_number(next)) {
      if (i + 2 >= size) break;
      const auto width = direct_value16(w.at(i + 2));
      if (width) builder.add_range(*first, *direct_value16(next), *width);
      i += 3;
    } else if (next.is_array()) {
      // Widths in the list go to consecutive CIDs; the CIDs wrap at 16 bits
      // and an element that is no number still takes its CID.
      const std::size_t count = next.size();
      for (std::size_t k = 0; k < count; ++k) {
        if (auto width = direct_value16(next.at(k))) builder.add(static_cast<std::uint16_t>(*first + k), *width);
      }
      i += 2;
    } else {
      i += 2;
    }
  }
  return builder.build();
}

// The CID of the word space in the Adobe character collections: CID 1 in
// each (CID 32 there is a punctuation mark).
constexpr std::uint16_t kCollectionSpaceCid = 1;

// The Adobe collections whose CIDs 1 to 95 are the printable ASCII
// characters, the space first.
constexpr std::array<std::string_view, 4> kAdobeCollections = {"GB1", "CNS1", "Japan1", "Korea1"};

// True when the font's CIDs are those of an Adobe character collection: its
// descendant's CIDSystemInfo names one, and the CIDs are not glyph numbers
// of an embedded TrueType program shown through Identity (whose collection
// name often says nothing of its glyphs).
bool shows_collection_cids(const Object& font, const Object& descendant) {
  const Object info = descendant.get("CIDSystemInfo");
  if (!info.is_dictionary() || info.get("Registry").as_string() != "Adobe") return false;
  const auto ordering = info.get("Ordering").as_string();
  if (!ordering || std::find(kAdobeCollections.begin(), kAdobeCollections.end(), *ordering) == kAdobeCollections.end())
    return false;
  const bool embedded_truetype = fonts_detail::direct_name(descendant.get("Subtype")) == "CIDFontType2" &&
                                 descendant.get("FontDescriptor").get("FontFile2").is_stream();
  return !(embedded_truetype && fonts_detail::is_identity_encoding(font.get("Encoding")));
}

std::uint16_t type0_space_width(const CodeWidths& widths, std::uint16_t default_width, bool collection_cids) {
  if (collection_cids) {
    if (auto space = widths.find(kCollectionSpaceCid)) return *space;
  } else {
    if (auto space = widths.find(32)) return *space;
    if (auto three = widths.find(3)) return *three;
  }
  return default_width != 0 ? static_cast<std::uint16_t>(default_width / 4) : std::uint16_t{250};
}

// A CMap writes vertically when its name ends in "-V" (Identity-V and the
// predefined vertical CMaps) or an embedded CMap's stream says /WMode 1.
bool writes_vertically(const Object& encoding) {
  if (auto name = encoding.as_name()) return name->ends_with("-V");
  if (!encoding.is_stream()) return false;
  const auto wmode = encoding.get("WMode").as_integer();
  return wmode && *wmode == 1;
}

// DW2's vertical displacement (negative: down the page) as a positive
// advance; none for a value that is no number or moves the pen up.
std::optional<std::uint16_t> vertical_advance_of(const Object& value) {
  const auto number = value.as_number();
  if (!number || !(*number < 0.0) || *number < -65535.0) return std::nullopt;
  return static_cast<std::uint16_t>(-*number);
}

std::optional<std::uint16_t> integer16(const Object& object) {
  if (!object.is_integer()) return std::nullopt;
  return fonts_detail::value16(object);
}

float font_matrix_scale(const Object& font) {
  const Object matrix = font.get("FontMatrix");
  if (!matrix.is_array() || matrix.size() == 0) return 0.001F;
  const Object first = matrix.at(0);
  if (first.is_reference() || !first.is_number()) return 0.001F;
  return static_cast<float>(std::fabs(*first.as_number()));
}

std::uint16_t simple_space_width(const CodeWidths& widths, float scale) {
  if (auto space = widths.find(32); space && *space != 0) return *space;
  if (widths.empty()) return 250;
  if (std::fabs(scale - 0.001F) > 0.0005F) {
    // Glyph units other than thousandths (Type3 fonts): a fraction of the
    // mean width stands in for the space.
    float sum = 0.0F;
    widths.for_each([&](std::uint16_t, std::uint16_t width) { sum += static_cast<float>(width); });
    const float mean = sum / static_cast<float>(widths.size());
    const float space = std::clamp(std::max(mean * 0.45F, 1.0F), 0.0F, 65535.0F);
    return static_cast<std::uint16_t>(space);
  }
  return 250;
}

// How a simple font's codes reach the glyphs of a standard font: a base
// encoding (none: the font's built-in one) and the Differences over it.
struct StandardFontEncoding {
  std::optional<StandardEncoding> base;
  std::optional<DifferencesMap> differences;
};

StandardFontEncoding standard_font_encoding(const Document& document, const Object& font) {
  StandardFontEncoding result;
  const Object encoding = font.get("Encoding");
  if (auto name = encoding.as_name()) {
    result.base = standard_encoding_by_name(*name);
  } else if (encoding.is_dictionary()) {
    if (auto base = encoding.get("BaseEncoding").as_name()) result.base = standard_encoding_by_name(*base);
    if (auto parsed = parse_differences(document, encoding)) result.differences = std::move(parsed->first);
  }
  return result;
}

// The width of one code of a standard font under the font's encoding.
std::uint16_t standard_code_width(StandardFont standard, const StandardFontEncoding& encoding, std::uint8_t code) {
  std::optional<char32_t> character;
  if (encoding.differences) character = encoding.differences->find(code);
  if (!character && encoding.base) character = decode_standard(*encoding.base, code);
  if (character) return standard_character_width(standard, *character).value_or(0);
  return encoding.base ? 0 : standard_font_metrics(standard).codes[code];
}

}  // namespace

std::optional<FontWidths> read_standard_font_widths(const Document& document, const Object& font) {
  const auto base_font = font.get("BaseFont").as_name();
  if (!base_font) return std::nullopt;
  const std::optional<StandardFont> standard = standard_font_named(quorvane::utf8_lossy(*base_font));
  if (!standard) return std::nullopt;
  const StandardFontEncoding encoding = standard_font_encoding(document, font);
  CodeWidthsBuilder builder;
  for (unsigned code = 0; code < 256; ++code) {
    const std::uint16_t width = standard_code_width(*standard, encoding, static_cast<std::uint8_t>(code));
    if (width != 0) builder.add(static_cast<std::uint16_t>(code), width);
  }
  FontWidths result;
  result.widths = builder.build();
  result.scale = 0.001F;
  result.space_width = simple_space_width(result.widths, result.scale);
  return result;
}

std::optional<FontWidths> read_type0_widths(const Document&, const Object& font) {
  const Object descendants = font.get("DescendantFonts");
  if (!descendants.is_array() || descendants.size() == 0) return std::nullopt;
  const Object descendant = descendants.at(0);
  if (!descendant.is_dictionary()) return std::nullopt;
  FontWidths result;
  result.is_cid = true;
  result.scale = 0.001F;
  result.default_width = direct_value16(descendant.get("DW")).value_or(1000);
  if (const Object w = descendant.get("W"); w.is_array()) result.widths = read_w_array(w);
  result.space_width = type0_space_width(result.widths, result.default_width, shows_collection_cids(font, descendant));
  const Object wmode = font.get("WMode");
  if (!wmode.is_reference() && wmode.is_integer()) result.wmode = static_cast<std::uint8_t>(*wmode.as_integer());
  if (writes_vertically(font.get("Encoding"))) result.wmode = 1;
  if (const Object dw2 = descendant.get("DW2"); dw2.is_array() && dw2.size() == 2) {
    if (auto advance = vertical_advance_of(dw2.at(1))) result.vertical_advance = *advance;
  }
  return result;
}

std::optional<FontWidths> read_simple_font_widths(const Document&, const Object& font) {
  const auto first_char = integer16(font.get("FirstChar"));
  const auto last_char = integer16(font.get("LastChar"));
  const Object widths = font.get("Widths");
  if (!first_char || !last_char || !widths.is_array()) return std::nullopt;
  CodeWidthsBuilder builder;
  const std::size_t count = widths.size();
  for (std::size_t p = 0; p < count; ++p) {
    const auto code = static_cast<std::uint16_t>(*first_char + p);
    if (code > *last_char) break;
    if (auto width = fonts_detail::value16(widths.at(p))) builder.add(code, *width);
  }
  FontWidths result;
  result.widths = builder.build();
  result.scale = font_matrix_scale(font);
  result.space_width = simple_space_width(result.widths, result.scale);
  return result;
}

FontWidthMap build_font_width_map(const Document& document, const FontResources& fonts) {
  FontWidthMap map;
  for (const auto* entry : fonts_detail::in_name_order(fonts)) {
    const auto subtype = fonts_detail::direct_name(entry->second.get("Subtype"));
    if (!subtype) continue;
    std::optional<FontWidths> widths;
    if (*subtype == "Type0") {
      widths = read_type0_widths(document, entry->second);
    } else if (*subtype == "Type3") {
      widths = read_simple_font_widths(document, entry->second);
    } else if (*subtype == "Type1" || *subtype == "MMType1" || *subtype == "TrueType") {
      widths = read_simple_font_widths(document, entry->second);
      if (!widths) widths = read_standard_font_widths(document, entry->second);
    }
    if (widths) map.insert_or_assign(quorvane::utf8_lossy(entry->first), std::move(*widths));
  }
  return map;
}

bool is_unicode_cmap_name(std::string_view name) {
  return name.starts_with("Uni") &&
         (name.find("UCS2") != std::string_view::npos || name.find("UTF16") != std::string_view::npos);
}

std::optional<std::string> predefined_cmap_name(const Object& font) {
  if (fonts_detail::direct_name(font.get("Subtype")) != "Type0") return std::nullopt;
  const Object encoding = font.get("Encoding");
  const auto name = encoding.as_name();
  if (!name || fonts_detail::is_identity_encoding(encoding)) return std::nullopt;
  return quorvane::utf8_lossy(*name);
}

void read_codes_through(FontWidths& widths, std::shared_ptr<const CidCMap> cmap) {
  if (!cmap) return;
  if (const auto space = find_cid(*cmap, 0x20)) {
    if (auto width = widths.widths.find(*space)) widths.space_width = *width;
  }
  widths.cmap = std::move(cmap);
}

std::uint16_t width_through_file_cids(const FontWidths& font, std::uint16_t code) {
  const auto cid = find_file_cid(*font.cmap->file_cids, code);
  if (!cid) return font.default_width;
  return font.widths.find(*cid).value_or(font.default_width);
}

std::size_t code_count(std::string_view bytes, const FontWidths& font) {
  std::size_t count = 0;
  for_each_code(bytes, font, [&count](std::uint16_t) { ++count; });
  return count;
}

}  // namespace folioscope

/*
 * Finds the font program behind a font dictionary and turns it into a map from codes to Unicode.
 * Simple fonts use their own descriptor, Type0 fonts that of their first descendant. For Type0
 * fonts the glyph map is then keyed by CID, and the character collection is asked only when the
 * program gives no map.
 */
#include "fonts/embedded_font_maps.hpp"

#include "fonts/cid_maps.hpp"
#include "fonts/program_maps.hpp"
#include "fonts/pdf_values.hpp"

namespace folioscope {

std::optional<Object> font_program_ref(const Object& descriptor) {
  for (const char* key : {"FontFile2", "FontFile3"}) {
    Object program = descriptor.get(key);
    // A FontFile2 that is not a reference is passed over and FontFile3 is tried. One that is a
    // reference wins, even if it turns out not to be a stream.
    if (program.is_reference()) return program;
  }
  return std::nullopt;
}

std::optional<std::string> font_program_bytes(const Object& descriptor, const Document& document) {
  if (!descriptor.is_dictionary()) return std::nullopt;
  const auto program = font_program_ref(descriptor);
  if (!program || !program->is_stream()) return std::nullopt;
  // Programs stored without a filter are as readable as filtered ones.
  return fonts_detail::decoded(document, *program);
}

std::optional<ToUnicodeMap> embedded_font_unicode_map(const Object& font, const Document& document) {
  const auto subtype = fonts_detail::direct_name(font.get("Subtype"));
  if (!subtype || *subtype == "Type0") return std::nullopt;
  const auto bytes = font_program_bytes(font.get("FontDescriptor"), document);
  if (!bytes) return std::nullopt;
  return font_program_glyph_map(*bytes);
}

ToUnicodeMap cid_keyed_glyph_map(ToUnicodeMap by_glyph, const Object& descendant, const Document& document) {
  // Only a TrueType CID font maps its CIDs to glyphs through a CIDToGIDMap.
  if (fonts_detail::direct_name(descendant.get("Subtype")) != "CIDFontType2") return by_glyph;
  // With cid_to_gid[5] = 9, CID 5 gets the text of glyph 9. The re-keying only reads by_glyph, so
  // it is still whole for the fallback below.
  if (auto cid_to_gid = read_cid_to_gid_map(descendant, document)) {
    if (auto by_cid = remap_through_cid_to_gid(by_glyph, *cid_to_gid)) return std::move(*by_cid);
  }
  return by_glyph;
}

std::optional<ToUnicodeMap> truetype_cid_unicode_map(const Object& font, const Document& document,
                                                     const BcmapsDir& bcmaps) {
  // With a cap of 0 bytes no collection is kept beyond this call.
  CollectionMaps unkept(0);
  return truetype_cid_unicode_map(font, document, bcmaps, unkept);
}

std::optional<ToUnicodeMap> truetype_cid_unicode_map(const Object& font, const Document& document,
                                                     const BcmapsDir& bcmaps, CollectionMaps& collections) {
  const auto subtype = fonts_detail::direct_name(font.get("Subtype"));
  // Under an Identity encoding the codes are the CIDs themselves, so no CMap has to be applied
  // first.
  if (!subtype || *subtype != "Type0" || !fonts_detail::is_identity_encoding(font.get("Encoding"))) {
    return std::nullopt;
  }
  const auto descendant = first_descendant_font(font, document);
  if (!descendant) return std::nullopt;
  if (const auto bytes = font_program_bytes(descendant->get("FontDescriptor"), document)) {
    if (auto by_glyph = cid_unicode_via_truetype(*bytes)) return cid_keyed_glyph_map(std::move(*by_glyph), *descendant, document);
  }
  const auto ordering = cid_system_ordering(*descendant);
  if (!ordering) return std::nullopt;
  return ordering_ucs2_map(*ordering, bcmaps, collections);
}

}  // namespace folioscope

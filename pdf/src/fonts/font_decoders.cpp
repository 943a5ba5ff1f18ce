#include "fonts/font_decoders.hpp"

#include <bitset>
#include <vector>

#include "core/limits.hpp"
#include "core/utf8.hpp"
#include "cmap/text_cmap.hpp"
#include "fonts/builtin_encoding.hpp"
#include "fonts/cid_maps.hpp"
#include "fonts/differences.hpp"
#include "encodings/standard_encodings.hpp"
#include "fonts/embedded_font_maps.hpp"
#include "fonts/program_maps.hpp"
#include "fonts/font_probes.hpp"
#include "fonts/pdf_values.hpp"

namespace folioscope {

namespace {

// A ToUnicode map this small is trusted less than a collection map.
constexpr std::size_t small_tounicode_size = 9;

// The first map that one of the sources (called in order, each only when
// the ones before it gave nothing) gives.
template <typename... Sources>
std::optional<ToUnicodeMap> first_map(Sources&&... sources) {
  std::optional<ToUnicodeMap> found;
  (void)((found = sources(), found.has_value()) || ...);
  return found;
}

// The object number of the program a FontDescriptor embeds by reference:
// FontFile2, else FontFile3, else a Type 1 program (FontFile).
std::optional<std::uint32_t> program_number(const Object& descriptor) {
  if (!descriptor.is_dictionary()) return std::nullopt;
  if (const auto program = font_program_ref(descriptor)) return program->reference_id()->number;
  if (const auto type1 = builtin_encoding_program(descriptor)) return type1->stream.reference_id()->number;
  return std::nullopt;
}

bool is_type1_font(const Object& font) {
  const auto subtype = fonts_detail::direct_name(font.get("Subtype"));
  return subtype && (*subtype == "Type1" || *subtype == "MMType1");
}

// A Type 1 font whose Encoding dictionary gives no base encoding and whose
// descriptor embeds a Type 1 or CFF program: its Differences apply to the
// program's built-in encoding. Its map depends on its own Differences, so it
// is keyed by the font dictionary's object number, not by the program's
// (fonts sharing a program may differ in their Differences).
bool differences_over_builtin(const Object& font) {
  if (!is_type1_font(font)) return false;
  const Object encoding = font.get("Encoding");
  if (!encoding.is_dictionary() || encoding.has("BaseEncoding")) return false;
  return builtin_encoding_program(font.get("FontDescriptor")).has_value();
}

std::optional<std::uint32_t> differences_over_builtin_key(const Object& font) {
  if (!differences_over_builtin(font)) return std::nullopt;
  const auto id = font.reference_id();
  if (!id || id->number == 0) return std::nullopt;
  return id->number;
}

// The program's built-in encoding with the Encoding dictionary's Differences
// (when there is one) over it, as a one-byte map. None when it maps nothing,
// and for a plain StandardEncoding, which the font's own encoding already
// reads.
std::optional<ToUnicodeMap> builtin_encoding_map(const BuiltinEncoding& builtin, const Object& encoding,
                                                 const Document& document) {
  EncodingTable table = builtin.code_points;
  std::bitset<256> named;
  std::optional<DifferencesMap> differences;
  if (encoding.is_dictionary()) {
    named = differences_named_codes(encoding);
    if (auto parsed = parse_differences(document, encoding)) differences = std::move(parsed->first);
    for (unsigned code = 0; code < named.size(); ++code) {
      if (!named[code]) continue;
      const auto character = differences ? differences->find(static_cast<std::uint8_t>(code)) : std::nullopt;
      table[code] = character.value_or(undefined_code_point);
    }
  }
  if (builtin.is_standard && named.none()) return std::nullopt;
  ToUnicodeMap map;
  map.code_width = 1;
  for (unsigned code = 0; code < table.size(); ++code) {
    if (table[code] == undefined_code_point) continue;
    std::string text;
    // A Differences name may name several characters.
    if (!named[code] || !differences || !differences->append_text(static_cast<std::uint8_t>(code), text)) {
      quorvane::append_utf8(text, table[code]);
    }
    map.chars.set(static_cast<std::uint16_t>(code), text);
  }
  if (map.chars.empty()) return std::nullopt;
  return map;
}

// The map of a simple font from its Type 1 or CFF program: the glyph map of
// a Type1C stream that holds an sfnt file, else the built-in encoding under
// the font's Differences.
std::optional<ToUnicodeMap> builtin_program_map(const Object& font, const BuiltinEncodingProgram& program,
                                                const Document& document) {
  const auto bytes = fonts_detail::decoded(document, program.stream);
  if (!bytes) return std::nullopt;
  if (program.compact && has_sfnt_tag(*bytes)) return font_program_glyph_map(*bytes);
  const auto builtin = program_builtin_encoding(*bytes, program.compact);
  if (!builtin) return std::nullopt;
  return builtin_encoding_map(*builtin, font.get("Encoding"), document);
}

struct IdentityKey {
  std::uint32_t key;
  std::optional<Object> program;  // set when the key is the program's
};

// A TrueType CID font whose CIDToGIDMap is a stream: its CIDs reach the
// program's glyphs through that map, so its program's map read by CID is its
// own, not that of every font sharing the program.
bool maps_cids_through_stream(const Object& descendant) {
  return fonts_detail::direct_name(descendant.get("Subtype")) == "CIDFontType2" &&
         descendant.get("CIDToGIDMap").is_stream();
}

// The key of a program read through a CIDToGIDMap stream: the descendant's
// object number (it holds both the program and the map), else the font's,
// else the program's when neither is held by reference.
std::uint32_t cid_mapped_program_key(const Object& font, const Object& descendant, const Object& program) {
  if (auto id = descendant.reference_id()) return id->number;
  if (auto id = font.reference_id()) return id->number;
  return program.reference_id()->number;
}

// The key of an Identity-encoded font: its descendant's program (see
// `cid_mapped_program_key` for one read through a CIDToGIDMap), else the
// descendant itself when it is held by reference.
std::optional<IdentityKey> identity_key(const Object& font) {
  const Object descendants = font.get("DescendantFonts");
  if (!descendants.is_array() || descendants.size() == 0) return std::nullopt;
  const Object descendant = descendants.at(0);
  if (!descendant.is_dictionary()) return std::nullopt;
  if (const Object descriptor = descendant.get("FontDescriptor"); descriptor.is_dictionary()) {
    if (auto program = font_program_ref(descriptor)) {
      const std::uint32_t key = maps_cids_through_stream(descendant)
                                    ? cid_mapped_program_key(font, descendant, *program)
                                    : program->reference_id()->number;
      return IdentityKey{key, program};
    }
  }
  if (auto id = descendant.reference_id()) return IdentityKey{id->number, std::nullopt};
  return std::nullopt;
}

FontDecoder marker_decoder() {
  FontDecoder decoder;
  decoder.primary.code_width = 2;
  decoder.primary.codes_are_unicode = true;
  return decoder;
}

// Fonts with a ToUnicode stream given by reference.
void add_tounicode_decoder(const Object& font, const Object& tounicode, const Document& document,
                           FontDecoderTable& table, const BcmapsDir& bcmaps) {
  const std::uint32_t key = tounicode.reference_id()->number;
  if (table.contains(key) || !tounicode.is_stream()) return;
  const auto bytes = fonts_detail::decoded_or_stored(document, tounicode);
  if (!bytes) return;
  auto parsed = parse_tounicode_cmap(*bytes, bcmaps);
  if (!parsed) {
    auto program = first_map([&] { return truetype_cid_unicode_map(font, document, bcmaps, table.collections()); },
                             [&] { return embedded_font_unicode_map(font, document); });
    if (program) table.insert(key, FontDecoder{std::move(*program), std::nullopt, std::nullopt});
    return;
  }
  auto [map, alternative] = refine_identity_tounicode(std::move(*parsed), font, document);
  if (map_size(map) > small_tounicode_size) {
    auto collection = build_cid_unicode_map(font, document, bcmaps, table.collections());
    table.insert(key, FontDecoder{std::move(map), std::move(alternative), std::move(collection)});
    return;
  }
  auto other = first_map([&] { return build_cid_unicode_map(font, document, bcmaps, table.collections()); },
                         [&] { return embedded_font_unicode_map(font, document); },
                        [&] { return truetype_cid_unicode_map(font, document, bcmaps, table.collections()); });
  if (other) {
    table.insert(key, FontDecoder{std::move(*other), std::move(map), std::nullopt});
  } else {
    table.insert(key, FontDecoder{std::move(map), std::move(alternative), std::nullopt});
  }
}

// Identity-encoded fonts without ToUnicode.
void add_identity_decoder(const Object& font, const Document& document, FontDecoderTable& table,
                          const BcmapsDir& bcmaps) {
  const auto descendant = first_descendant_font(font, document);
  if (!descendant) return;
  const auto key = identity_key(font);
  if (!key || key->key == 0 || table.contains(key->key)) return;
  if (key->program && key->program->is_stream()) {
    if (const auto bytes = fonts_detail::decoded_or_stored(document, *key->program)) {
      // The program's map is keyed by glyph id: the CIDToGIDMap says which
      // glyph each CID draws.
      if (auto by_glyph = cid_unicode_via_truetype(*bytes)) {
        table.insert(key->key, FontDecoder{cid_keyed_glyph_map(std::move(*by_glyph), *descendant, document),
                                           std::nullopt, std::nullopt});
        return;
      }
    }
  }
  if (const auto ordering = cid_system_ordering(*descendant)) {
    if (auto collection = ordering_ucs2_map(*ordering, bcmaps, table.collections())) {
      table.insert(key->key, FontDecoder{std::move(*collection), std::nullopt, std::nullopt});
      return;
    }
  }
  // CIDs mostly above the ASCII range: the codes are likely Unicode values.
  if (w_array_has_high_median(*descendant)) table.insert(key->key, marker_decoder());
}

// Simple fonts without ToUnicode and Encoding that embed a program.
void add_program_decoder(const Object& font, const Document& document, FontDecoderTable& table) {
  const Object descriptor = font.get("FontDescriptor");
  const auto key = program_number(descriptor);
  if (!key || table.contains(*key)) return;
  if (const auto program = builtin_encoding_program(descriptor)) {
    if (auto map = builtin_program_map(font, *program, document)) {
      table.insert(*key, FontDecoder{std::move(*map), std::nullopt, std::nullopt});
    }
    return;
  }
  const auto bytes = font_program_bytes(descriptor, document);
  if (!bytes) return;
  if (auto map = font_program_glyph_map(*bytes)) table.insert(*key, FontDecoder{std::move(*map), std::nullopt, std::nullopt});
}

// The standard encoding a simple font names, by its Encoding name or by a
// dictionary with a base encoding and no Differences; none otherwise.
std::optional<StandardEncoding> plain_named_encoding(const Object& font) {
  const Object encoding = font.get("Encoding");
  std::optional<std::string> name = encoding.as_name();
  if (!name && encoding.is_dictionary() && !encoding.has("Differences")) name = encoding.get("BaseEncoding").as_name();
  if (!name) return std::nullopt;
  return standard_encoding_by_name(*name);
}

// The program's glyph names over a standard encoding: the encoding's
// character for each code the names leave.
void fill_from_encoding(StandardEncoding encoding, ToUnicodeMap& map) {
  for (unsigned code = 32; code <= 255; ++code) {
    if (map.chars.contains(static_cast<std::uint16_t>(code))) continue;
    const auto character = decode_standard(encoding, static_cast<unsigned char>(code));
    if (!character) continue;
    std::string text;
    quorvane::append_utf8(text, *character);
    map.chars.set(static_cast<std::uint16_t>(code), text);
  }
}

// TrueType fonts without ToUnicode whose Encoding names a standard encoding
// but whose program has no Unicode subtable: each code then draws the glyph
// the program's Macintosh Roman (or Windows Symbol) subtable gives it, which
// subset fonts need not keep at the encoding's character, so the text is
// what the program names those glyphs. A program whose glyphs carry no
// names leaves the encoding's reading standing, unverified.
void add_code_selected_decoder(const Object& font, const Document& document, FontDecoderTable& table) {
  if (fonts_detail::direct_name(font.get("Subtype")) != "TrueType") return;
  const auto encoding = plain_named_encoding(font);
  if (!encoding) return;
  const Object descriptor = font.get("FontDescriptor");
  const auto program = descriptor.is_dictionary() ? font_program_ref(descriptor) : std::nullopt;
  if (!program) return;
  const std::uint32_t key = program->reference_id()->number;
  if (table.contains(key) || table.picks_by_character(key) || table.codes_unverified(key)) return;
  const auto bytes = font_program_bytes(descriptor, document);
  if (!bytes) return;
  auto glyphs = code_selected_glyphs(*bytes);
  if (!glyphs) return;
  if (!glyphs->selects_by_code) {
    table.mark_picks_by_character(key);
    return;
  }
  if (!glyphs->names) {
    table.mark_codes_unverified(key);
    return;
  }
  fill_from_encoding(*encoding, *glyphs->names);
  table.insert(key, FontDecoder{std::move(*glyphs->names), std::nullopt, std::nullopt});
}

// Type 1 fonts whose Differences apply to their program's built-in encoding.
void add_differences_over_builtin_decoder(const Object& font, const Document& document, FontDecoderTable& table) {
  const auto key = differences_over_builtin_key(font);
  if (!key || table.contains(*key)) return;
  const auto program = builtin_encoding_program(font.get("FontDescriptor"));
  if (!program) return;
  if (auto map = builtin_program_map(font, *program, document)) {
    table.insert(*key, FontDecoder{std::move(*map), std::nullopt, std::nullopt});
  }
}

bool takes_program_pass(const Object& font) {
  const Object encoding = font.get("Encoding");
  if (encoding.is_reference() || encoding.is_name() || encoding.is_dictionary()) return false;
  const auto subtype = fonts_detail::direct_name(font.get("Subtype"));
  return subtype && *subtype != "Type0";
}

std::vector<const Object*> fonts_to_handle(const FontResources& fonts, const FontDecoderTable& table) {
  std::vector<const Object*> handled;
  for (const auto* entry : fonts_detail::in_name_order(fonts)) {
    const auto id = entry->second.reference_id();
    if (id && table.font_handled(*id)) continue;
    handled.push_back(&entry->second);
  }
  return handled;
}

// A form's fonts: the values of its resources' Font dictionary that are (or
// name) dictionaries.
FontResources form_fonts(const Object& resources) {
  FontResources fonts;
  const Object font_dictionary = resources.get("Font");
  if (!font_dictionary.is_dictionary()) return fonts;
  for (auto& [name, font] : font_dictionary.entries()) {
    if (font.is_dictionary()) fonts.emplace_back(name, font);
  }
  return fonts;
}

std::vector<std::pair<std::string, Object>> xobject_entries(const Object& resources) {
  const Object xobjects = resources.get("XObject");
  if (!xobjects.is_dictionary()) return {};
  return xobjects.entries();
}

}  // namespace

void build_page_font_decoders(const FontResources& fonts, const Document& document, FontDecoderTable& table,
                              const BcmapsDir& bcmaps) {
  const std::vector<const Object*> pending = fonts_to_handle(fonts, table);
  for (const Object* font : pending) {
    const Object tounicode = font->get("ToUnicode");
    if (tounicode.is_reference()) add_tounicode_decoder(*font, tounicode, document, table, bcmaps);
  }
  for (const Object* font : pending) {
    if (!font->has("ToUnicode") && fonts_detail::is_identity_encoding(font->get("Encoding"))) {
      add_identity_decoder(*font, document, table, bcmaps);
    }
  }
  for (const Object* font : pending) {
    if (!font->has("ToUnicode") && takes_program_pass(*font)) add_program_decoder(*font, document, table);
  }
  for (const Object* font : pending) {
    if (!font->has("ToUnicode")) add_differences_over_builtin_decoder(*font, document, table);
  }
  for (const Object* font : pending) {
    if (!font->has("ToUnicode")) add_code_selected_decoder(*font, document, table);
  }
  for (const Object* font : pending) {
    if (auto id = font->reference_id()) table.mark_font_handled(*id);
  }
}

void collect_form_font_decoders(const Object& resources, const Document& document, FontDecoderTable& table,
                                VisitedObjects& visited, const BcmapsDir& bcmaps) {
  struct Level {
    std::vector<std::pair<std::string, Object>> entries;
    std::size_t next = 0;
  };
  std::vector<Level> stack;
  stack.push_back({xobject_entries(resources)});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.entries.size()) {
      stack.pop_back();
      continue;
    }
    const Object form = level.entries[level.next++].second;
    const auto id = form.reference_id();
    if (!id || !visited.insert(*id).second) continue;
    if (!form.is_stream() || !form.get("Subtype").is_name("Form")) continue;
    // Held directly or by reference, as the interpreter reads it: a form whose
    // fonts were left out here would show their codes as if they had no
    // ToUnicode map.
    const Object form_resources = form.get("Resources");
    if (!form_resources.is_dictionary()) continue;
    if (const FontResources fonts = form_fonts(form_resources); !fonts.empty()) {
      build_page_font_decoders(fonts, document, table, bcmaps);
    }
    if (stack.size() < quorvane::limits::pdf_graph_depth) stack.push_back({xobject_entries(form_resources)});
  }
}

std::optional<FontDecoder> build_font_decoder(std::string_view tounicode, const Object& font,
                                              const Document& document, const BcmapsDir& bcmaps) {
  CollectionMaps unkept(0);
  return build_font_decoder(tounicode, font, document, bcmaps, unkept);
}

std::optional<FontDecoder> build_font_decoder(std::string_view tounicode, const Object& font,
                                              const Document& document, const BcmapsDir& bcmaps,
                                              CollectionMaps& collections) {
  auto parsed = parse_tounicode_cmap(tounicode, bcmaps);
  if (!parsed) {
    auto program = first_map([&] { return truetype_cid_unicode_map(font, document, bcmaps, collections); },
                             [&] { return embedded_font_unicode_map(font, document); });
    if (!program) return std::nullopt;
    return FontDecoder{std::move(*program), std::nullopt, std::nullopt};
  }
  auto [map, alternative] = refine_identity_tounicode(std::move(*parsed), font, document);
  auto collection = first_map([&] { return build_cid_unicode_map(font, document, bcmaps, collections); },
                              [&] { return truetype_cid_unicode_map(font, document, bcmaps, collections); },
                             [&] { return embedded_font_unicode_map(font, document); });
  if (map_size(map) <= small_tounicode_size) {
    if (collection) return FontDecoder{std::move(*collection), std::move(map), std::nullopt};
    return FontDecoder{std::move(map), std::move(alternative), std::nullopt};
  }
  if (alternative && collection && map_size(*collection) > map_size(map)) {
    return FontDecoder{std::move(map), std::move(collection), std::move(alternative)};
  }
  return FontDecoder{std::move(map), std::move(alternative), std::move(collection)};
}

std::optional<std::uint32_t> cid_font_key(const Document&, const Object& font) {
  if (fonts_detail::direct_name(font.get("Subtype")) == "Type0") {
    if (!fonts_detail::is_identity_encoding(font.get("Encoding"))) return std::nullopt;
    const auto key = identity_key(font);
    if (!key) return std::nullopt;
    return key->key;
  }
  if (const auto key = differences_over_builtin_key(font)) return key;
  return program_number(font.get("FontDescriptor"));
}

void FontDecoderTable::keep_page_fonts(const ObjectId& page, FontResources fonts) {
  std::size_t bytes = sizeof(ObjectId) + sizeof(FontResources) + 64;  // the entry and its map node
  for (const auto& [name, font] : fonts) bytes += sizeof(FontResources::value_type) + name.capacity();
  if (page_font_bytes_ + bytes > quorvane::limits::pdf_document_page_font_list_bytes) return;
  if (page_fonts_.try_emplace(page, std::move(fonts)).second) page_font_bytes_ += bytes;
}

}  // namespace folioscope

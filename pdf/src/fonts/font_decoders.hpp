#pragma once
// The code-to-Unicode decoders of every font of a document, gathered into one
// table before any page content is interpreted. Each font gets a preferred
// map and up to two alternatives, from its ToUnicode CMap, an alternative
// reading of it for Identity fonts, its character collection and its
// embedded program. Nothing here reports an error: a font that cannot be
// read gets no decoder (or fewer maps).
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "cmap/bcmap_loaders.hpp"
#include "cmap/to_unicode_map.hpp"
#include "core/limits.hpp"
#include "fonts/cid_maps.hpp"
#include "fonts/font_resources.hpp"
#include "reader/reader.hpp"

namespace folioscope {

struct FontDecoder {
  ToUnicodeMap primary;
  std::optional<ToUnicodeMap> second;
  // Present only when `primary` is the font's ToUnicode map with 10 or more
  // entries.
  std::optional<ToUnicodeMap> third;
};

// The decoders of one document, keyed by object number: of a font's
// ToUnicode stream, of its embedded program, (Identity fonts without a
// program) of its descendant font, or (Type 1 fonts whose Differences apply
// to their program's built-in encoding) of the font dictionary itself. Fonts
// sharing a stream or program share the entry. An entry, once stored, is
// never replaced.
class FontDecoderTable {
 public:
  const FontDecoder* find(std::uint32_t key) const {
    auto found = decoders_.find(key);
    return found == decoders_.end() ? nullptr : &found->second;
  }
  bool contains(std::uint32_t key) const { return decoders_.contains(key); }
  std::size_t size() const { return decoders_.size(); }
  // Stores the decoder unless the key has one already; true when stored.
  bool insert(std::uint32_t key, FontDecoder decoder) { return decoders_.try_emplace(key, std::move(decoder)).second; }

  // Font dictionaries (by object id) that the builders have handled: a font
  // shared by many pages and forms is looked at once per document.
  bool font_handled(const ObjectId& font) const { return fonts_handled_.contains(font); }
  void mark_font_handled(const ObjectId& font) { fonts_handled_.insert(font); }

  // The fonts of a page (by object id) as read while the table was built,
  // so that reading the page's content need not gather them again; null for
  // a page not kept. Lists are kept until they reach the byte cap.
  const FontResources* page_fonts(const ObjectId& page) const {
    auto found = page_fonts_.find(page);
    return found == page_fonts_.end() ? nullptr : &found->second;
  }
  void keep_page_fonts(const ObjectId& page, FontResources fonts);

  // Programs (by key) of TrueType fonts whose codes pick glyphs directly but
  // whose glyphs carry no names to read: their Encoding's reading of the
  // codes is unverified.
  bool codes_unverified(std::uint32_t key) const { return unverified_programs_.contains(key); }
  void mark_codes_unverified(std::uint32_t key) { unverified_programs_.insert(key); }

  // Programs (by key) found to pick glyphs by character through a Unicode
  // subtable, so that fonts sharing one read it once.
  bool picks_by_character(std::uint32_t key) const { return character_programs_.contains(key); }
  void mark_picks_by_character(std::uint32_t key) { character_programs_.insert(key); }

  // The character collections' maps loaded while the table is built, so that
  // the fonts of one collection share one load. They stay with the table, so
  // that the reading of the pages (see FontCache) loads no collection again.
  CollectionMaps& collections() { return *collections_; }
  std::shared_ptr<CollectionMaps> shared_collections() const { return collections_; }

 private:
  std::unordered_map<std::uint32_t, FontDecoder> decoders_;
  std::unordered_set<std::uint32_t> unverified_programs_;
  std::unordered_set<std::uint32_t> character_programs_;
  std::unordered_set<ObjectId, ObjectIdHash> fonts_handled_;
  std::unordered_map<ObjectId, FontResources, ObjectIdHash> page_fonts_;
  std::size_t page_font_bytes_ = 0;
  std::shared_ptr<CollectionMaps> collections_ =
      std::make_shared<CollectionMaps>(quorvane::limits::pdf_document_collection_map_bytes);
};

using VisitedObjects = std::unordered_set<ObjectId, ObjectIdHash>;

// Adds the decoders of one page's (or form's) fonts: first the fonts with a
// ToUnicode reference, then Identity-encoded fonts without ToUnicode, then
// simple fonts without ToUnicode and Encoding that embed a program (a Type 1
// or CFF program gives its built-in encoding), then Type 1 fonts without
// ToUnicode whose Encoding dictionary names no base encoding and whose
// Differences therefore apply to their Type 1 or CFF program's built-in
// encoding, then TrueType fonts without ToUnicode whose Encoding names a
// standard encoding but whose program picks glyphs by code (no Unicode cmap
// subtable): their glyph names. Fonts whose key the table holds are passed
// over.
void build_page_font_decoders(const FontResources& fonts, const Document& document, FontDecoderTable& table,
                              const BcmapsDir& bcmaps);

// Adds the decoders of the fonts of every form XObject reachable from a
// resource dictionary whose reference is not in `visited` (each is added),
// whether the form holds its Resources directly or by reference.
// Forms are walked depth first without recursion; nesting deeper than the
// form-depth limit is not followed.
void collect_form_font_decoders(const Object& resources, const Document& document, FontDecoderTable& table,
                                VisitedObjects& visited, const BcmapsDir& bcmaps);

// The decoder of a font whose ToUnicode stream is held in the font
// dictionary itself (`tounicode` holds its decoded or stored bytes); none
// when neither the stream nor the embedded program gives a map.
std::optional<FontDecoder> build_font_decoder(std::string_view tounicode, const Object& font,
                                              const Document& document, const BcmapsDir& bcmaps);
// The same with the collections taken from (or loaded into) `collections`.
std::optional<FontDecoder> build_font_decoder(std::string_view tounicode, const Object& font,
                                              const Document& document, const BcmapsDir& bcmaps,
                                              CollectionMaps& collections);

// The key under which the table holds the decoder of a font without a
// ToUnicode entry: for Type0 fonts with Encoding Identity-H or Identity-V,
// the object number of the descendant's program (else of the descendant);
// none for other Type0 fonts; for a Type 1 font held by reference whose
// Differences apply to its program's built-in encoding, the font's own
// object number; for every other font, the object number of its program
// (FontFile2, else FontFile3, else FontFile).
std::optional<std::uint32_t> cid_font_key(const Document& document, const Object& font);

}  // namespace folioscope

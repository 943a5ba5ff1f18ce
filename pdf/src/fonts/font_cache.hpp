#pragma once
// What one font dictionary gives the content interpreter on its own, read
// once per document for fonts held by reference. Pages of a book usually
// share their font objects under resource names of their own, so the cache
// is keyed by object id and each page still maps its names to these facts.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/limits.hpp"
#include "cmap/bcmap_loaders.hpp"
#include "cmap/cid_cmap.hpp"
#include "cmap/to_unicode_map.hpp"
#include "fonts/cid_maps.hpp"
#include "fonts/differences.hpp"
#include "fonts/font_widths.hpp"
#include "reader/reader.hpp"

namespace folioscope {

// The tables a page's set-up takes from one font, whatever name the page
// gives it.
struct FontFacts {
    std::optional<FontWidths> widths;           // a font whose widths can be read
    std::optional<DifferencesMap> differences;  // Differences with at least one entry
    bool gid_glyph_names = false;               // its Differences name "gid" glyphs
    std::optional<std::string> base_font;       // BaseFont when it is a name (lossy UTF-8)
    std::optional<std::uint32_t> decoder_key;   // key into the document's decoder table
    // The font holds its ToUnicode stream directly: its decoder is built by
    // each page that uses it and never cached.
    bool inline_to_unicode = false;
};

// What a font's FontDescriptor says of its codes.
struct DescriptorFlags {
    bool symbolic = false;          // it sets the Symbolic flag
    bool truetype_program = false;  // it embeds a FontFile2 by reference
};

// The facts of one font, read afresh. `raw_name` is the resource name the
// font is reached under; nothing of what is read depends on it. The widths
// of a Type0 font on a predefined CMap take each two-byte code as its CID
// here: `FontCache::facts` gives them the CMap.
FontFacts read_font_facts(const Document& document, std::string_view raw_name, const Object& font);

// The facts of the fonts met so far, by object id, and the collection maps
// of Type0 fonts, by what they are built from (pages of one document often
// hold fonts of their own that name the same predefined CMap and
// collection). One cache serves one document; results never depend on what
// it holds. Once the facts it keeps reach `byte_cap`, further fonts are read
// afresh by every page that uses them; once the maps reach `map_byte_cap`,
// further maps are built afresh. The collections those maps are built from
// are loaded once each (see CollectionMaps). A font written directly in a
// resource dictionary has no object id and its facts are always read afresh.
class FontCache {
public:
    // `collections`: the collection maps of the document's decoder table, so
    // that a collection the table loaded is not loaded again; null: the
    // cache keeps its own.
    explicit FontCache(std::size_t byte_cap = quorvane::limits::pdf_document_font_cache_bytes,
                       std::size_t map_byte_cap = quorvane::limits::pdf_document_cid_map_cache_bytes,
                       std::shared_ptr<CollectionMaps> collections = nullptr)
        : byte_cap_(byte_cap), map_byte_cap_(map_byte_cap), collections_(std::move(collections)) {
        if (!collections_)
            collections_ = std::make_shared<CollectionMaps>(quorvane::limits::pdf_document_collection_map_bytes);
    }

    // The facts of `font`, from the cache when it was read before. The widths
    // of a Type0 font whose Encoding names a predefined CMap read its codes
    // through that CMap, loaded once per document with the collections.
    std::shared_ptr<const FontFacts> facts(const Document& document, std::string_view raw_name, const Object& font,
                                           const BcmapsDir& bcmaps);

    // The font's codes to Unicode through its character collection (null:
    // it gives none), from the cache when it was built before.
    std::shared_ptr<const ToUnicodeMap> cid_unicode_map(const Document& document, const Object& font,
                                                        const BcmapsDir& bcmaps);

    // The character collections' maps of the document.
    CollectionMaps& collections() { return *collections_; }

    // The flags of `font`'s FontDescriptor, read once per font while the
    // facts stay within `byte_cap` (reaching a descriptor may mean inflating
    // the object stream it lives in again).
    DescriptorFlags descriptor_flags(const Object& font);

private:
    std::unordered_map<ObjectId, std::shared_ptr<const FontFacts>, ObjectIdHash> facts_;
    std::unordered_map<ObjectId, DescriptorFlags, ObjectIdHash> descriptor_flags_;
    std::size_t held_bytes_ = 0;
    std::size_t byte_cap_;
    std::map<CidMapKey, std::shared_ptr<const ToUnicodeMap>> cid_maps_;
    std::size_t map_bytes_ = 0;
    std::size_t map_byte_cap_;
    std::shared_ptr<CollectionMaps> collections_;
};

}  // namespace folioscope

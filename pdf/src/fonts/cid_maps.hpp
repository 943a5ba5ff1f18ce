#pragma once
// Extra code-to-Unicode maps of Type0 fonts: an alternative reading of an
// Identity font's ToUnicode map (re-keyed through the CIDToGIDMap, or
// renumbered from 1 when the W array says the CIDs are small), and the map of
// the font's character collection (codes to CIDs through the Encoding CMap,
// CIDs to Unicode through the collection's binary CMap file). Nothing here
// reports an error: whatever does not fit gives no map.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmap/bcmap_loaders.hpp"
#include "cmap/to_unicode_map.hpp"
#include "reader/reader.hpp"

namespace folioscope {

// The ToUnicode map (unchanged) and, for Identity-encoded fonts whose
// smallest ToUnicode code is 3 or more, an alternative map.
std::pair<ToUnicodeMap, std::optional<ToUnicodeMap>> refine_identity_tounicode(ToUnicodeMap map, const Object& font,
                                                                              const Document& document);

// The maps of a document's CID fonts read from the binary CMap folder so
// far: the Unicode maps of character collections, by Ordering ("GB1"), and
// the predefined code-to-CID CMaps, by name, so that fonts of one collection
// or CMap (and the decoders and widths of one font) share one load. A map
// that cannot be loaded is kept as none. Once the kept maps reach
// `byte_cap`, further maps are loaded afresh each time.
class CollectionMaps {
public:
    explicit CollectionMaps(std::size_t byte_cap) : byte_cap_(byte_cap) {}

    // The collection's map from its binary CMap file, loaded on first use
    // (null: it cannot be loaded).
    std::shared_ptr<const ToUnicodeMap> get(std::string_view ordering, const BcmapsDir& bcmaps);

    // The collection's map as ordering_ucs2_map gives it: Korea1 from the
    // built-in table, GB1, CNS1 and Japan1 as get() gives them, any other
    // Ordering none.
    std::shared_ptr<const ToUnicodeMap> by_ordering(std::string_view ordering, const BcmapsDir& bcmaps);

    // The predefined CMap of that name with its "usecmap" parents, loaded on
    // first use (null: it cannot be loaded).
    std::shared_ptr<const CidCMap> predefined_cmap(std::string_view name, const BcmapsDir& bcmaps);

private:
    // Counts `bytes` as kept; false (nothing counted) past the cap.
    bool keeps(std::size_t bytes);

    std::map<std::string, std::shared_ptr<const ToUnicodeMap>, std::less<>> maps_;
    std::map<std::string, std::shared_ptr<const CidCMap>, std::less<>> cmaps_;
    std::shared_ptr<const ToUnicodeMap> builtin_korea1_;  // null until built and kept
    std::size_t bytes_ = 0;
    std::size_t byte_cap_;
};

// A map that reads every code as a CID of `collection`, without copying it:
// it answers as the collection does and has its code width.
ToUnicodeMap read_through_collection(std::shared_ptr<const ToUnicodeMap> collection);

// ordering_ucs2_map with the collection taken from (or loaded into)
// `collections`: the map reads through the kept collection.
std::optional<ToUnicodeMap> ordering_ucs2_map(std::string_view ordering, const BcmapsDir& bcmaps,
                                              CollectionMaps& collections);

// The font's codes to Unicode through its character collection.
std::optional<ToUnicodeMap> build_cid_unicode_map(const Object& font, const Document& document,
                                                  const BcmapsDir& bcmaps);
// The same with the collection and the predefined CMap taken from (or
// loaded into) `collections`.
std::optional<ToUnicodeMap> build_cid_unicode_map(const Object& font, const Document& document,
                                                  const BcmapsDir& bcmaps, CollectionMaps& collections);

// What the collection map of a font whose Encoding is a name is built from:
// Identity or the predefined CMap of that name (lossy UTF-8), and the
// Ordering of its descendant's collection. Fonts with equal keys have the
// same collection map, whatever else their dictionaries hold.
struct CidMapKey {
    bool identity = false;
    std::string cmap_name;  // empty for Identity
    std::string ordering;
    auto operator<=>(const CidMapKey&) const = default;
};

// The key of the font's collection map; none when its Encoding is not a name
// (an embedded CMap) or the font has no descendant with an Ordering.
std::optional<CidMapKey> cid_map_key(const Object& font, const Document& document);

// The glyph ids of a CIDToGIDMap stream, indexed by CID (two bytes each,
// high byte first; a last odd byte is ignored).
std::optional<std::vector<std::uint16_t>> read_cid_to_gid_map(const Object& descendant, const Document& document);

// A glyph-id keyed map re-keyed to CIDs: CID i gets the text of glyph
// cid_to_gid[i]. Only CIDs 0 to 65,535 exist, so entries past the last CID
// are ignored rather than wrapped onto low CIDs.
std::optional<ToUnicodeMap> remap_through_cid_to_gid(const ToUnicodeMap& by_glyph,
                                                     const std::vector<std::uint16_t>& cid_to_gid);

// The first descendant font of a Type0 font.
std::optional<Object> first_descendant_font(const Object& font, const Document& document);

// True when an entry of the descendant's W array covers `code`.
bool w_array_covers(const Object& descendant, const Document& document, std::uint16_t code);

// The Ordering of a font's CIDSystemInfo: a string object's bytes as UTF-8
// (invalid sequences replaced by U+FFFD).
std::optional<std::string> cid_system_ordering(const Object& font);

}  // namespace folioscope

#pragma once
// Code-to-Unicode maps from a font's embedded program (FontFile2 or FontFile3
// stream), found through the font dictionary: one-byte codes of simple fonts,
// and CIDs of Identity-encoded Type0 fonts (glyph ids re-keyed through the
// CIDToGIDMap, with the character collection standing in when the program
// gives nothing). A program stored without a filter is read like a filtered
// one.
#include <optional>
#include <string>

#include "cmap/bcmap_loaders.hpp"
#include "cmap/to_unicode_map.hpp"
#include "reader/reader.hpp"

namespace folioscope {

class CollectionMaps;

// Simple fonts (any Subtype but Type0): the glyph map of the program.
std::optional<ToUnicodeMap> embedded_font_unicode_map(const Object& font, const Document& document);

// Type0 fonts with Encoding Identity-H or Identity-V: the program's glyph-id
// map as the CIDs read it (`cid_keyed_glyph_map`);
// without a usable program, the character collection's map.
std::optional<ToUnicodeMap> truetype_cid_unicode_map(const Object& font, const Document& document,
                                                     const BcmapsDir& bcmaps);
// The same with the collection taken from (or loaded into) `collections`.
std::optional<ToUnicodeMap> truetype_cid_unicode_map(const Object& font, const Document& document,
                                                     const BcmapsDir& bcmaps, CollectionMaps& collections);

// A CID font's glyph-id keyed map as its CIDs read it: re-keyed through the
// CIDToGIDMap stream of a CIDFontType2 descendant when it has one that maps
// something, else as it is (CIDs are glyph ids).
ToUnicodeMap cid_keyed_glyph_map(ToUnicodeMap by_glyph, const Object& descendant, const Document& document);

// The program stream a FontDescriptor names by reference: FontFile2, else
// FontFile3 (FontFile, a Type 1 program, is not read).
std::optional<Object> font_program_ref(const Object& descriptor);

// The bytes of the program of a FontDescriptor (held directly or by
// reference): the stream's content through its filters, or its stored bytes
// when it has none. None when there is no program or it cannot be decoded.
std::optional<std::string> font_program_bytes(const Object& descriptor, const Document& document);

}  // namespace folioscope

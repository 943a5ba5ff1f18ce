#pragma once
// Lenient readers of the text CMaps a PDF embeds as streams: ToUnicode CMaps
// (codes to Unicode text) and Type0 Encoding CMaps (codes to CIDs). They
// search for section keywords instead of tokenising PostScript; a malformed
// entry is dropped, a malformed section cut short, and a CMap that yields
// nothing gives no map. They never report an error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cmap/bcmap_loaders.hpp"
#include "cmap/cid_cmap.hpp"
#include "cmap/to_unicode_map.hpp"

namespace folioscope {

// The ToUnicode map of a stream's bytes, merged with the parent it names by
// "usecmap" (read from the binary CMap folder, when one is given).
std::optional<ToUnicodeMap> parse_tounicode_cmap(std::string_view bytes, const BcmapsDir& bcmaps);

// The code-to-CID map of an embedded Encoding CMap stream.
std::optional<CidCMap> parse_cid_cmap(std::string_view bytes);

// A code token: optional "+" and hex digits, surrounding white space allowed,
// value within 16 bits.
std::optional<std::uint16_t> parse_hex_u16(std::string_view token);

// A destination token read as UTF-16BE in groups of four hex digits (a short
// last group is ignored, a group that is no number skipped). A high and low
// surrogate in a row make one character; a lone surrogate is skipped. UTF-8;
// nothing when no character results.
std::optional<std::string> parse_hex_utf16_text(std::string_view token);

}  // namespace folioscope

#pragma once
// One binary CMap file read into a map, before its "usecmap" parent is merged,
// and the walk up the parent chain.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cmap/bcmap_reader.hpp"

namespace folioscope {

// Appends a destination's text as bcmap_hex_to_string reads its bytes.
void append_destination_text(const BcmapValue& destination, std::string& out);

struct UnicodeFile {
    ToUnicodeMap map;  // ranges sorted, code_width 0
    std::optional<std::string> parent;
};
std::expected<UnicodeFile, BcmapError> read_unicode_file(std::string_view bytes);

struct CidFile {
    CidCMap map;  // code_width: the widest record of the file
    std::optional<std::string> parent;
};
std::expected<CidFile, BcmapError> read_cid_file(std::string_view bytes);

// The file merged with its chain of parents, as far as they load; `own_name`
// (empty when unknown) counts as visited so a chain back to it stops.
ToUnicodeMap merge_unicode_parents(UnicodeFile file, const BcmapsDir& folder, std::string_view own_name);
CidCMap merge_cid_parents(CidFile file, const BcmapsDir& folder, std::string_view own_name);

// The bytes of "{name}.bcmap" in the folder; nothing for an unsafe name, no
// folder, or a missing, unreadable or oversized file.
std::optional<std::string> read_bcmap_file(std::string_view name, const BcmapsDir& folder);

// The finishing rule of the Unicode loaders: an empty map gives nothing, any
// other gets code_width 2.
std::optional<ToUnicodeMap> finish_unicode_load(ToUnicodeMap map);

}  // namespace folioscope

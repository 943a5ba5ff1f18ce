#pragma once
// The maps read from the binary CMap folder by name: a character
// collection's CID-to-Unicode map, a ToUnicode CMap's "usecmap" parent and the
// predefined code-to-CID CMaps, plus the built-in Korea1 table. Nothing here
// reads the environment or caches a file.
#include <optional>
#include <string_view>

#include "pdf/cmap/bcmaps_dir.hpp"
#include "cmap/cid_cmap.hpp"
#include "cmap/to_unicode_map.hpp"

namespace folioscope {

// True when `name` may become a file name in the folder: only A-Z, a-z, 0-9,
// ".", "_", "+" and "-", not empty, and no "..".
bool is_safe_cmap_name(std::string_view name);

// "Adobe-{ordering}-UCS2.bcmap": CIDs to Unicode, code_width 2; nothing for a
// missing, malformed or empty file.
std::optional<ToUnicodeMap> load_ucs2_bcmap(std::string_view ordering, const BcmapsDir& folder);

// The same map with its single-code texts read from the file as they are
// asked for (see BcmapCodeTexts): lookups give what load_ucs2_bcmap's map
// gives. A file the on-demand reading does not follow is read whole.
std::optional<ToUnicodeMap> load_ucs2_bcmap_on_demand(std::string_view ordering, const BcmapsDir& folder);

// "{name}.bcmap" for a name ending in "UCS2" (other names give nothing
// without touching the file system), with its own "usecmap" chain.
std::optional<ToUnicodeMap> load_usecmap(std::string_view name, const BcmapsDir& folder);

// "{name}.bcmap": a predefined CMap's codes to CIDs, with its "usecmap" chain
// (this file's entries win over its parent's). An empty map is returned too.
std::optional<CidCMap> load_cid_bcmap(std::string_view name, const BcmapsDir& folder);

// The CID-to-Unicode map of a character collection by its Ordering, compared
// exactly: GB1, CNS1 and Japan1 from their files, Korea1 from the built-in
// table (no file read); any other Ordering gives nothing.
std::optional<ToUnicodeMap> ordering_ucs2_map(std::string_view ordering, const BcmapsDir& folder);

// The built-in Korea1 CID-to-Unicode map: no ranges, code_width 2.
ToUnicodeMap korea1_ucs2_map();

}  // namespace folioscope

#pragma once
// The code-to-CID map of a Type0 font's Encoding CMap, from an embedded CMap
// stream or a predefined binary CMap file.
#include <cstdint>

#include "cmap/code_keyed_table.hpp"

namespace folioscope {

struct CidCMap {
    CodeKeyedTable<std::uint16_t> cids;  // ranges are expanded into single entries
    std::uint8_t code_width = 0;         // bytes per code, as in ToUnicodeMap
};

}  // namespace folioscope

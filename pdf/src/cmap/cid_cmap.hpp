#pragma once
// The code-to-CID map of a Type0 font's Encoding CMap, from an embedded CMap
// stream or a predefined binary CMap file, and the split of a shown string
// into the codes of that CMap.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cmap/code_keyed_table.hpp"

namespace folioscope {

// One codespace range: codes of `bytes` bytes whose every byte lies between
// the matching bytes of `low` and `high` (both big-endian, `bytes` long).
struct CodespaceRange {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::uint8_t bytes = 0;  // 1 to 4
};

struct CidCMap {
    CodeKeyedTable<std::uint16_t> cids;  // ranges are expanded into single entries
    std::uint8_t code_width = 0;         // bytes per code, as in ToUnicodeMap
    // The codespace ranges of the CMap and its "usecmap" parents (predefined
    // CMaps only; empty for an embedded CMap stream).
    std::vector<CodespaceRange> codespace;
};

// The bytes of the code that starts `bytes` (not empty): the shortest length
// that a codespace range holds; without a match, the shortest length of the
// codespace, so that an unknown byte costs a code of its own. A CMap without
// codespace ranges reads one byte per code when its code width is 1, else
// big-endian byte pairs. Never more than the bytes left.
std::size_t code_length(const CidCMap& cmap, std::string_view bytes) noexcept;

// The key of a code of `length` bytes at the start of `bytes` in the CID
// table: its last two bytes.
std::uint16_t code_key(std::string_view bytes, std::size_t length) noexcept;

// Calls visit(key, length) for each code of `bytes` in order, split by
// code_length: the code's key (code_key) and its length in bytes.
template <typename Visit>
void for_each_cmap_code(const CidCMap& cmap, std::string_view bytes, Visit&& visit) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::string_view rest = bytes.substr(i);
        const std::size_t length = code_length(cmap, rest);
        visit(code_key(rest, length), length);
        i += length;
    }
}

}  // namespace folioscope

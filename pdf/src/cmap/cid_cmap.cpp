/*
 * Sums the memory of a map's CID tables and derives from its codespace the first-byte lengths that
 * split strings into codes.
 */
#include "cmap/cid_cmap.hpp"

#include <algorithm>

#include "cmap/bcmap_code_cids.hpp"

namespace folioscope {

std::size_t held_cid_bytes(const CidCMap& cmap) {
    return cmap.cids.held_bytes() + (cmap.file_cids ? cmap.file_cids->held_bytes() : 0);
}

void index_codespace(CidCMap& cmap) {
    cmap.length_by_first_byte.fill(0);
    if (cmap.codespace.empty()) return;
    std::uint8_t shortest = 4;
    for (const CodespaceRange& range : cmap.codespace) shortest = std::min(shortest, range.bytes);
    cmap.length_by_first_byte.fill(shortest);
    std::array<bool, 256> held{};
    for (const CodespaceRange& range : cmap.codespace) {
        // A 3-byte range shifts by 16, leaving its first byte; a length of 0 would wrap.
        const unsigned shift = 8 * (range.bytes - 1U);
        const unsigned low = (range.low >> shift) & 0xFF;
        const unsigned high = (range.high >> shift) & 0xFF;
        for (unsigned byte = low; byte <= high; ++byte) {
            std::uint8_t& length = cmap.length_by_first_byte[byte];
            // The first range holding a byte replaces the fallback, which may be shorter: given
            // 1-byte 00-80 and 2-byte 81-9F, 0x90 gets 2 and 0xFF keeps 1.
            length = held[byte] ? std::min(length, range.bytes) : range.bytes;
            held[byte] = true;
        }
    }
}

}  // namespace folioscope

#pragma once
// The tables written by generate_tables.py into generated/.
#include <cstdint>
#include <span>

#include "cmap/glyph_names.hpp"

namespace folioscope::generated {

struct CidUcs2Pair {
    std::uint16_t cid;
    std::uint16_t value;
};

std::span<const GlyphListEntry> glyph_list_entries();  // sorted by name
std::span<const CidUcs2Pair> korea1_ucs2_pairs();      // sorted by CID

}  // namespace folioscope::generated

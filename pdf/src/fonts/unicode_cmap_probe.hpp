#pragma once
// Whether an embedded sfnt program (FontFile2 / FontFile3 stream) has a
// Unicode cmap subtable, read from as little of the program as holds its
// cmap table: a program stored plainly or under Flate alone is inflated only
// up to the table's end, where decoding the whole program (its outlines are
// most of its bytes) to learn this would cost far more.
#include <cstddef>

#include "reader/reader.hpp"

namespace folioscope {

// The most bytes of a program inflated to reach its cmap table: real cmap
// tables end within a few hundred kilobytes of a program's start; a table
// past this is left to the whole program's reading.
inline constexpr std::size_t unicode_cmap_probe_bytes = 4 << 20;

// True when the program surely has a sound Unicode subtable (platform 0, or
// platform 3 encoding 1 or 10) of format 4 or 12 in its cmap table; false
// when it has none or this cannot tell cheaply (other filters, a damaged or
// unusual table, a compressed program whose cmap table ends past the first
// quarter of its /Length1 or past the probe's reach), so that the caller
// reads the whole program.
bool surely_maps_unicode(const Document& document, const Object& program);

}  // namespace folioscope

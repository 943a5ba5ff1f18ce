#pragma once
// Whole-buffer zlib inflation for the common plain Flate stream, faster than
// piping the stream through the PDF library's decoder. Also included by the
// files compiled as C++17 (see reader_library.hpp), so it uses nothing newer.
#include <libdeflate.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace folioscope::detail {

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorDeleter>;

enum class InflateOutcome {
    Inflated,  // `out` holds the whole decoded data
    OverCap,   // the data decodes to more than `cap` bytes
    Failed,    // damaged or not zlib data
};

// Inflates zlib data into `out`, growing the output buffer geometrically and
// never past `cap`. The result may leave much of its buffer unused (see
// fit_to_size): a caller that reads it once and drops it pays no copy. On any
// outcome but Inflated, `out` is left empty.
InflateOutcome inflate_zlib(libdeflate_decompressor& decompressor, std::string_view packed, std::uint64_t cap,
                            std::string& out);

// Moves an inflated result that leaves most of its buffer unused to a buffer
// of its own size, so that a result kept for later holds at most about twice
// its size, as when it grew in pieces.
void fit_to_size(std::string& inflated);

}  // namespace folioscope::detail

#pragma once
// Whole-buffer zlib inflation for the common plain Flate stream, faster than
// piping the stream through the PDF library's decoder. Also included by the
// files compiled as C++17 (see reader_library.hpp), so it uses nothing newer.
#include <libdeflate.h>

#include <cstddef>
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
// never past `cap`. The room `out` already has is used first, so one buffer
// can serve stream after stream; the result may leave much of it unused (see
// take_inflated). On any outcome but Inflated, `out` is left empty.
InflateOutcome inflate_zlib(libdeflate_decompressor& decompressor, std::string_view packed, std::uint64_t cap,
                            std::string& out);

// A buffer that inflation reuses is kept up to this room between streams:
// most content streams fit it, so their pages are faulted in once per
// document rather than once per stream, while a rare huge stream does not
// keep its buffer for the rest of the call.
constexpr std::size_t kept_inflate_buffer_bytes = std::size_t{4} << 20;

// Moves an inflated result out of the reused buffer `inflated` into `out`
// (which must be empty): the buffer itself when the result fills most of
// it, else a copy of exactly the result's size, the buffer staying for the
// next stream unless its room is past kept_inflate_buffer_bytes. Either way
// `out` holds at most about twice its size.
void take_inflated(std::string& inflated, std::string& out);

}  // namespace folioscope::detail

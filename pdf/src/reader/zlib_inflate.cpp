// Whole-buffer zlib inflation: the decoder needs room for all of its output
// up front, so an attempt that runs out of room is repeated with a larger
// buffer until the data fits or the cap is reached.
#include "zlib_inflate.hpp"

#include <algorithm>

namespace folioscope::detail {
namespace {

// Most streams pack under 8:1, so they fit the first buffer; others take a
// few attempts, each four times the previous one.
constexpr std::uint64_t first_ratio = 8;
constexpr std::uint64_t growth = 4;
constexpr std::uint64_t smallest_buffer = 4096;

std::uint64_t first_buffer_size(std::size_t packed_size, std::uint64_t cap) {
    return std::min(cap, std::max<std::uint64_t>(smallest_buffer, std::uint64_t{packed_size} * first_ratio));
}

}  // namespace

InflateOutcome inflate_zlib(libdeflate_decompressor& decompressor, std::string_view packed, std::uint64_t cap,
                            std::string& out) {
    for (std::uint64_t size = first_buffer_size(packed.size(), cap);; size = std::min(cap, size * growth)) {
        libdeflate_result result = LIBDEFLATE_BAD_DATA;
        // A fresh buffer of exactly `size`: growing the old one could round its
        // capacity past the cap, and its contents need no copy.
        std::string().swap(out);
        out.resize_and_overwrite(size, [&](char* buffer, std::size_t room) {
            std::size_t written = 0;
            result = libdeflate_zlib_decompress(&decompressor, packed.data(), packed.size(), buffer, room, &written);
            return result == LIBDEFLATE_SUCCESS ? written : 0;
        });
        if (result == LIBDEFLATE_SUCCESS) return InflateOutcome::Inflated;
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) break;
        if (size >= cap) {
            std::string().swap(out);
            return InflateOutcome::OverCap;
        }
    }
    std::string().swap(out);
    return InflateOutcome::Failed;
}

void fit_to_size(std::string& inflated) {
    if (inflated.capacity() > 2 * inflated.size() + smallest_buffer) inflated.shrink_to_fit();
}

}  // namespace folioscope::detail

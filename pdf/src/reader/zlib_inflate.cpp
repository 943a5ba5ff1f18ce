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

// Room for `size` bytes whose contents need no keeping: the buffer's own
// when it is large enough, else a fresh one of exactly `size` (growing the
// old one could round its capacity past the cap).
void make_room(std::string& buffer, std::uint64_t size) {
    if (buffer.capacity() < size) std::string().swap(buffer);
    buffer.clear();
}

}  // namespace

InflateOutcome inflate_zlib(libdeflate_decompressor& decompressor, std::string_view packed, std::uint64_t cap,
                            std::string& out) {
    // A buffer that already has more room is tried at its full room first.
    const std::uint64_t first = std::max(first_buffer_size(packed.size(), cap), std::min<std::uint64_t>(cap, out.capacity()));
    for (std::uint64_t size = first;; size = std::min(cap, size * growth)) {
        libdeflate_result result = LIBDEFLATE_BAD_DATA;
        make_room(out, size);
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

void take_inflated(std::string& inflated, std::string& out) {
    if (inflated.capacity() <= 2 * inflated.size() + smallest_buffer) {
        out = std::move(inflated);
        std::string().swap(inflated);
        return;
    }
    out = std::string(inflated);
    if (inflated.capacity() > kept_inflate_buffer_bytes) std::string().swap(inflated);
}

}  // namespace folioscope::detail

#pragma once
// A FlateDecode (zlib) stream of `size` zero bytes, built without holding
// them: one compressed 1 MiB chunk, flushed so that every following chunk
// compresses to the same bytes, is repeated, then a final empty block and the
// checksum close the stream. Gigabytes of output cost a few megabytes.
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace folioscope::testing {

inline std::string flate_zeros(std::uint64_t size) {
    constexpr std::uint64_t chunk = 1 << 20;
    if (size == 0 || size % chunk != 0) throw std::invalid_argument("size must be a positive multiple of 1 MiB");
    const std::string zeros(chunk, '\0');
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit failed");
    auto compress_chunk = [&] {
        std::string out(chunk, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(chunk);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FULL_FLUSH);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    std::string stream = compress_chunk();  // with the zlib header
    const std::string repeated = compress_chunk();
    deflateEnd(&z);
    for (std::uint64_t done = 2 * chunk; done <= size; done += chunk) stream += repeated;
    // A final, empty block with fixed codes, then Adler-32 of `size` zeros.
    stream += std::string("\x03\x00", 2);
    const std::uint32_t b = static_cast<std::uint32_t>(size % 65521);
    const std::uint32_t adler = (b << 16) | 1;
    for (int shift = 24; shift >= 0; shift -= 8) stream += static_cast<char>((adler >> shift) & 0xFF);
    return stream;
}

}  // namespace folioscope::testing

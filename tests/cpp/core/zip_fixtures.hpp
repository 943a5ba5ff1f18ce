/*
 * build_archive appends everything to one buffer: a local header and body for each entry, then the
 * central directory, the optional ZIP64 records and the end record. The first pass notes each
 * entry's offset, sizes and checksum, and the directory pass reads them back. Offsets are counted
 * from the end of the prefix. Declared values change only what the headers claim, not the bytes of
 * the body.
 */
#pragma once
// Builds ZIP archives byte by byte for tests, including ones no sound writer
// produces: forged sizes and checksums, encryption flags, ZIP64 records, data
// descriptors, bytes in front of the archive.
#include <libdeflate.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.hpp"

namespace quorvane::testing {

// Callers use designated initializers, which must follow the order of declaration, so moving a
// field breaks them.
struct RawEntry {
    std::string name;
    std::string data;  // uncompressed
    std::uint16_t method = 8;
    // Written to both headers as given. Bit 0x0008 also makes build_archive add a data descriptor,
    // while 0x0001 only claims encryption and leaves the body as it is.
    std::uint16_t flags = 0;
    // Replaces the uncompressed size only. The compressed size is taken from the body in every
    // case.
    std::optional<std::uint64_t> declared_size{};  // default: the real size
    std::optional<std::uint32_t> crc{};            // default: the real CRC-32
    bool zip64 = false;                          // sizes and offset through a ZIP64 extra field
    // Empty counts as not set, so this cannot force an empty body.
    std::string compressed_override{};             // when set, written instead of the compressed data
};

// Writes the low byte first and drops everything above 16 bits: 0x0102 becomes 02 01. The wider
// helpers build on it, so all fields are little-endian.
inline void put16(ByteBuffer& out, std::uint64_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(ByteBuffer& out, std::uint64_t v) {
    put16(out, v & 0xFFFF);
    put16(out, (v >> 16) & 0xFFFF);
}
inline void put64(ByteBuffer& out, std::uint64_t v) {
    put32(out, v & 0xFFFFFFFF);
    put32(out, v >> 32);
}

// Gives a bare deflate stream without a zlib or gzip wrapper, as ZIP expects. The buffer starts at
// the worst-case size and is then cut to the length actually written.
inline std::string deflate_raw(const std::string& data, int level = 6) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    std::string out(libdeflate_deflate_compress_bound(c, data.size()), '\0');
    out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

struct ArchiveOptions {
    std::string prefix{};      // bytes before the archive
    bool zip64_end = false;    // write the ZIP64 end record and locator
};

inline ByteBuffer build_archive(const std::vector<RawEntry>& entries, const ArchiveOptions& options = {}) {
    ByteBuffer out(options.prefix.begin(), options.prefix.end());
    struct Placed {
        std::uint64_t offset, compressed, uncompressed;
        std::uint32_t crc;
    };
    std::vector<Placed> placed;
    for (const RawEntry& e : entries) {
        // An override wins over the method. Any method other than 8 stores the data unchanged, so
        // an entry with method 12 holds plain bytes under that label.
        std::string body = !e.compressed_override.empty() ? e.compressed_override
                           : e.method == 8                ? deflate_raw(e.data)
                                                          : e.data;
        // The offset is taken before the header is written, because the directory must point at
        // the header's first byte.
        Placed p{out.size() - options.prefix.size(), body.size(), e.declared_size.value_or(e.data.size()),
                 e.crc.value_or(libdeflate_crc32(0, e.data.data(), e.data.size()))};
        const bool descriptor = (e.flags & 0x0008) != 0;
        put32(out, 0x04034b50);
        put16(out, e.zip64 ? 45 : 20);
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0x21);
        // With a descriptor, checksum and sizes are zero here and follow the body instead. The
        // central directory carries the real values either way.
        put32(out, descriptor ? 0 : p.crc);
        put32(out, descriptor ? 0 : e.zip64 ? 0xFFFFFFFF : p.compressed);
        put32(out, descriptor ? 0 : e.zip64 ? 0xFFFFFFFF : p.uncompressed);
        put16(out, e.name.size());
        put16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), body.begin(), body.end());
        if (descriptor) {
            put32(out, 0x08074b50);
            put32(out, p.crc);
            put32(out, p.compressed);
            put32(out, p.uncompressed);
        }
        placed.push_back(p);
    }
    const std::uint64_t directory_offset = out.size() - options.prefix.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        const Placed& p = placed[i];
        put32(out, 0x02014b50);
        put16(out, (3 << 8) | 20);
        put16(out, e.zip64 ? 45 : 20);
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, p.crc);
        // All ones in a 32-bit field send the reader to the ZIP64 extra field for the value.
        put32(out, e.zip64 ? 0xFFFFFFFF : p.compressed);
        put32(out, e.zip64 ? 0xFFFFFFFF : p.uncompressed);
        put16(out, e.name.size());
        // The extra field is a 2-byte tag, a 2-byte length and three 8-byte values, 28 bytes
        // together. The length written inside it, 24, leaves out the first four.
        put16(out, e.zip64 ? 28 : 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        // The Unix mode sits in the upper 16 bits: a regular file with permissions 644.
        put32(out, 0100644u << 16);
        put32(out, e.zip64 ? 0xFFFFFFFF : p.offset);
        out.insert(out.end(), e.name.begin(), e.name.end());
        if (e.zip64) {
            put16(out, 0x0001);
            put16(out, 24);
            put64(out, p.uncompressed);
            put64(out, p.compressed);
            put64(out, p.offset);
        }
    }
    // Measured before the ZIP64 records are appended, as they are not part of the directory.
    const std::uint64_t directory_size = out.size() - options.prefix.size() - directory_offset;
    if (options.zip64_end) {
        // Noted before the record is written, because the locator after it has to point back to
        // its start.
        const std::uint64_t record = out.size() - options.prefix.size();
        put32(out, 0x06064b50);
        // Counts the bytes after this field: the record has 56, less 4 for the signature and 8 for
        // the size itself.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, entries.size());
        put64(out, entries.size());
        put64(out, directory_size);
        put64(out, directory_offset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, record);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, options.zip64_end ? 0xFFFF : entries.size());
    put16(out, options.zip64_end ? 0xFFFF : entries.size());
    put32(out, options.zip64_end ? 0xFFFFFFFF : directory_size);
    put32(out, options.zip64_end ? 0xFFFFFFFF : directory_offset);
    // No archive comment follows, so the end record is exactly the last 22 bytes. Tests that patch
    // fields count back from the end on that basis.
    put16(out, 0);
    return out;
}

}  // namespace quorvane::testing

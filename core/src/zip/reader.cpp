// The ZIP reader: central directory, entry lookup and bounded inflation.
#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "core/limits.hpp"
#include "core/zip.hpp"
#include "zip/compound_file.hpp"
#include "zip/little_endian.hpp"

namespace quorvane::zip {
namespace {

std::unexpected<ZipError> invalid(std::string detail) {
    return std::unexpected(ZipError{ZipError::Kind::Invalid, std::move(detail)});
}
std::unexpected<ZipError> unsupported(std::string detail) {
    return std::unexpected(ZipError{ZipError::Kind::Unsupported, std::move(detail)});
}
std::unexpected<ZipError> data_error(std::string detail) {
    return std::unexpected(ZipError{ZipError::Kind::Data, std::move(detail)});
}

// Deflate never expands more than 1032:1 (a 258-byte match per two bits), so
// an entry cannot inflate to more than this; a larger declared size is never
// allocated in full.
std::uint64_t inflate_bound(std::uint64_t compressed_size) {
    if (compressed_size > (UINT64_MAX - 4096) / 1032) return UINT64_MAX;
    return compressed_size * 1032 + 4096;
}

// Where the central directory is, as the end records say.
struct Directory {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint64_t end_record_position = 0;
    std::uint64_t shift = 0;  // bytes in front of the archive proper
};

std::optional<std::size_t> find_end_record(Bytes archive) {
    if (archive.size() < kEndRecordSize) return std::nullopt;
    const std::size_t last = archive.size() - kEndRecordSize;
    const std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
    for (std::size_t p = last + 1; p-- > first;) {
        if (archive[p] == 0x50 && read_u32(archive.data() + p) == kEndRecord) return p;
    }
    return std::nullopt;
}

std::expected<void, ZipError> read_zip64_end(Bytes archive, std::size_t end_position, Directory& dir) {
    if (end_position < kZip64LocatorSize) return {};
    const std::uint8_t* locator = archive.data() + end_position - kZip64LocatorSize;
    if (read_u32(locator) != kZip64Locator) return {};
    const std::uint64_t record = read_u64(locator + 8);
    if (record > archive.size() || archive.size() - record < kZip64EndRecordSize)
        return invalid("ZIP64 end of central directory record lies outside the archive");
    const std::uint8_t* p = archive.data() + record;
    if (read_u32(p) != kZip64EndRecord) return invalid("invalid ZIP64 end of central directory record signature");
    dir.entries = read_u64(p + 32);
    dir.size = read_u64(p + 40);
    dir.offset = read_u64(p + 48);
    return {};
}

std::expected<Directory, ZipError> read_directory_location(Bytes archive) {
    std::optional<std::size_t> end_position = find_end_record(archive);
    if (!end_position) return invalid("could not find the end of central directory record");
    const std::uint8_t* end = archive.data() + *end_position;
    Directory dir;
    dir.end_record_position = *end_position;
    dir.entries = read_u16(end + 10);
    dir.size = read_u32(end + 12);
    dir.offset = read_u32(end + 16);
    if (auto zip64 = read_zip64_end(archive, *end_position, dir); !zip64) return std::unexpected(zip64.error());
    if (dir.entries > limits::zip_entries) return unsupported("too many entries in the central directory");
    if (dir.offset > archive.size() || dir.size > archive.size() - dir.offset)
        return invalid("the central directory lies outside the archive (truncated archive?)");
    // Archives with bytes in front of them (self-extracting stubs) record
    // offsets from the start of the archive proper, not of the buffer.
    if (dir.entries > 0 && dir.offset + 4 <= archive.size() && read_u32(archive.data() + dir.offset) != kCentralHeader &&
        dir.offset + dir.size < *end_position) {
        const std::uint64_t shift = *end_position - dir.size - dir.offset;
        if (dir.offset + shift + 4 <= archive.size() && read_u32(archive.data() + dir.offset + shift) == kCentralHeader) {
            dir.offset += shift;
            dir.shift = shift;
        }
    }
    return dir;
}

// Replaces the 32-bit fields that are saturated with their ZIP64 values.
void apply_zip64_extra(Bytes extra, Entry& entry, bool wide_uncompressed, bool wide_compressed, bool wide_offset) {
    std::size_t p = 0;
    while (p + 4 <= extra.size()) {
        const std::uint16_t id = read_u16(extra.data() + p);
        const std::uint16_t length = read_u16(extra.data() + p + 2);
        p += 4;
        if (length > extra.size() - p) return;
        if (id == 0x0001) {
            std::size_t q = p;
            const std::size_t end = p + length;
            auto take = [&](bool wanted, std::uint64_t& field) {
                if (!wanted || q + 8 > end) return;
                field = read_u64(extra.data() + q);
                q += 8;
            };
            take(wide_uncompressed, entry.uncompressed_size);
            take(wide_compressed, entry.compressed_size);
            take(wide_offset, entry.local_header_offset);
            return;
        }
        p += length;
    }
}

std::expected<Entry, ZipError> read_central_header(Bytes archive, std::uint64_t& position, std::uint64_t directory_end) {
    if (directory_end - position < kCentralHeaderSize) return invalid("the central directory is truncated");
    const std::uint8_t* p = archive.data() + position;
    if (read_u32(p) != kCentralHeader) return invalid("invalid central directory file header signature");
    Entry entry;
    entry.version_made_by = read_u16(p + 4);
    entry.flags = read_u16(p + 8);
    entry.method = read_u16(p + 10);
    entry.dos_time = read_u16(p + 12);
    entry.dos_date = read_u16(p + 14);
    entry.crc32 = read_u32(p + 16);
    entry.compressed_size = read_u32(p + 20);
    entry.uncompressed_size = read_u32(p + 24);
    const std::size_t name_length = read_u16(p + 28);
    const std::size_t extra_length = read_u16(p + 30);
    const std::size_t comment_length = read_u16(p + 32);
    entry.external_attributes = read_u32(p + 38);
    entry.local_header_offset = read_u32(p + 42);
    const std::uint64_t record_size = kCentralHeaderSize + name_length + extra_length + comment_length;
    if (directory_end - position < record_size) return invalid("the central directory is truncated");
    entry.name = as_text(archive.subspan(position + kCentralHeaderSize, name_length));
    apply_zip64_extra(archive.subspan(position + kCentralHeaderSize + name_length, extra_length), entry,
                      entry.uncompressed_size == 0xFFFFFFFF, entry.compressed_size == 0xFFFFFFFF,
                      entry.local_header_offset == 0xFFFFFFFF);
    position += record_size;
    return entry;
}

}  // namespace

std::string ZipError::text() const {
    switch (kind) {
        case Kind::Io: return "i/o error: " + detail;
        case Kind::Invalid: return "invalid Zip archive: " + detail;
        case Kind::Unsupported: return "unsupported Zip archive: " + detail;
        case Kind::FileNotFound: return "specified file not found in archive";
        case Kind::Data: return detail;
    }
    return detail;
}

std::expected<Reader, ZipError> Reader::open(Bytes archive) {
    auto dir = read_directory_location(archive);
    if (!dir) {
        // An Office file that is no archive at all says what it is.
        if (auto refusal = compound_file_refusal(archive)) return unsupported(std::move(*refusal));
        return std::unexpected(dir.error());
    }
    Reader reader;
    reader.archive_ = archive;
    reader.entries_.reserve(std::min<std::uint64_t>(dir->entries, dir->size / kCentralHeaderSize));
    std::uint64_t position = dir->offset;
    const std::uint64_t directory_end = dir->offset + dir->size;
    for (std::uint64_t i = 0; i < dir->entries; ++i) {
        auto entry = read_central_header(archive, position, directory_end);
        if (!entry) return std::unexpected(entry.error());
        if (entry->local_header_offset <= UINT64_MAX - dir->shift) entry->local_header_offset += dir->shift;
        reader.entries_.push_back(*entry);
    }
    reader.sorted_.resize(reader.entries_.size());
    for (std::uint32_t i = 0; i < reader.sorted_.size(); ++i) reader.sorted_[i] = i;
    std::sort(reader.sorted_.begin(), reader.sorted_.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::string_view na = reader.entries_[a].name, nb = reader.entries_[b].name;
        return na != nb ? na < nb : a > b;
    });
    return reader;
}

std::expected<std::size_t, ZipError> Reader::find(std::string_view name) const {
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), name,
                               [&](std::uint32_t index, std::string_view wanted) { return entries_[index].name < wanted; });
    if (it == sorted_.end() || entries_[*it].name != name) return std::unexpected(ZipError{ZipError::Kind::FileNotFound, {}});
    return *it;
}

std::expected<void, ZipError> Reader::open_entry(std::size_t index) const {
    const Entry& entry = entries_[index];
    if (entry.encrypted() || entry.method == 99)
        return unsupported("entry '" + std::string(entry.name) + "' is encrypted (a password is required)");
    if (entry.method != 0 && entry.method != 8)
        return unsupported("compression method " + std::to_string(entry.method) + " is not supported");
    if (entry.local_header_offset > archive_.size() || archive_.size() - entry.local_header_offset < kLocalHeaderSize)
        return invalid("the local file header of '" + std::string(entry.name) + "' lies outside the archive");
    if (read_u32(archive_.data() + entry.local_header_offset) != kLocalHeader)
        return invalid("invalid local file header signature");
    return {};
}

std::expected<Reader::Located, ZipError> Reader::locate(std::size_t index) const {
    if (auto opened = open_entry(index); !opened) return std::unexpected(opened.error());
    const Entry& entry = entries_[index];
    const std::uint8_t* header = archive_.data() + entry.local_header_offset;
    const std::uint64_t data_start =
        entry.local_header_offset + kLocalHeaderSize + read_u16(header + 26) + read_u16(header + 28);
    if (data_start > archive_.size() || archive_.size() - data_start < entry.compressed_size)
        return data_error("unexpected end of archive in the data of '" + std::string(entry.name) + "'");
    Located located;
    located.data = archive_.subspan(data_start, entry.compressed_size);
    located.capacity = entry.method == 0 ? std::min(entry.uncompressed_size, entry.compressed_size)
                                         : std::min(entry.uncompressed_size, inflate_bound(entry.compressed_size));
    return located;
}

template <class Buffer>
std::expected<Buffer, ZipError> Reader::read_into(std::size_t index) const {
    auto located = locate(index);
    if (!located) return std::unexpected(located.error());
    const Entry& entry = entries_[index];
    const std::string past_size = "the data of '" + std::string(entry.name) + "' runs past its declared size (" +
                                  std::to_string(entry.uncompressed_size) + " bytes)";
    Buffer out;
    if (entry.method == 0) {
        if (located->data.size() > entry.uncompressed_size) return data_error(past_size);
        out.assign(located->data.begin(), located->data.end());
    } else {
        if (located->capacity > SIZE_MAX / 2) return data_error(past_size);
        out.resize(static_cast<std::size_t>(located->capacity));
        std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
            libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
        if (!inflater) return data_error("out of memory");
        std::size_t produced = 0;
        libdeflate_result result = libdeflate_deflate_decompress(inflater.get(), located->data.data(),
                                                                 located->data.size(), out.data(), out.size(), &produced);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE) return data_error(past_size);
        if (result != LIBDEFLATE_SUCCESS) return data_error("corrupt deflate stream in '" + std::string(entry.name) + "'");
        out.resize(produced);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
    if (libdeflate_crc32(0, bytes, out.size()) != entry.crc32) return data_error("Invalid checksum");
    return out;
}

std::expected<ByteBuffer, ZipError> Reader::read(std::size_t index) const { return read_into<ByteBuffer>(index); }

std::expected<std::string, ZipError> Reader::read_text(std::size_t index) const {
    return read_into<std::string>(index);
}

std::uint32_t crc32(Bytes bytes) { return libdeflate_crc32(0, bytes.data(), bytes.size()); }

}  // namespace quorvane::zip

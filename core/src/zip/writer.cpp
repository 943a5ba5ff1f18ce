// The ZIP writer: entries appended in order into one growing buffer.
#include <libdeflate.h>

#include <algorithm>

#include "core/zip.hpp"
#include "zip/little_endian.hpp"

namespace quorvane::zip {
namespace {

// Written for stored entries as well as deflated ones, in both the local and the central header.
constexpr std::uint16_t kVersionNeeded = 20;                 // 2.0: Deflate
// The high byte names the host system: 3 << 8 is 768, plus 20 gives 788 (0x0314). The Unix host
// tells readers to take a file mode from the external attributes.
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 20;      // host Unix, 2.0
constexpr std::uint16_t kUtf8NameFlag = 0x0800;
// In a 32-bit size or offset field this value marks a ZIP64 entry, so the checks use >= and refuse
// the value itself too.
constexpr std::uint64_t kZip32Limit = 0xFFFFFFFF;

bool has_non_ascii(std::string_view name) {
    // The cast matters where char is signed: the byte 0xC3 would compare as -61 and pass for
    // ASCII.
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

std::unexpected<ZipError> needs_zip64(std::string_view name) {
    return std::unexpected(ZipError{ZipError::Kind::Data,
                                    "'" + std::string(name) + "' needs ZIP64 (4 GiB or more), which is not enabled"});
}

// Makes room for `more` bytes with geometric growth: an exact reserve per
// entry would copy the whole archive for every entry added.
void reserve_more(ByteBuffer& out, std::size_t more) {
    const std::size_t wanted = out.size() + more;
    if (wanted <= out.capacity()) return;
    // With 900 bytes used of 1,000 and 200 more wanted, this reserves 2,000 rather than 1,100.
    out.reserve(std::max(wanted, out.capacity() * 2));
}

void put_name(ByteBuffer& out, std::string_view name) {
    out.insert(out.end(), name.begin(), name.end());
}

}  // namespace

// Owns one encoder and keeps it between entries, so a run of entries at the same level allocates
// it once.
struct Writer::Compressor {
    int level = -1;
    libdeflate_compressor* handle = nullptr;
    ~Compressor() {
        if (handle) libdeflate_free_compressor(handle);
    }
    libdeflate_compressor* for_level(int wanted) {
        if (handle && level == wanted) return handle;
        if (handle) libdeflate_free_compressor(handle);
        // If this gives null, the next call tries again, because the reuse test above needs a
        // handle as well as a matching level.
        handle = libdeflate_alloc_compressor(wanted);
        level = wanted;
        return handle;
    }
};

Writer::Writer() : compressor_(std::make_unique<Compressor>()) {}
// Defined here, where Compressor is a complete type, because the owning pointer needs its
// destructor.
Writer::~Writer() = default;
Writer::Writer(Writer&&) noexcept = default;
Writer& Writer::operator=(Writer&&) noexcept = default;

// Every check that can refuse the entry comes before the first write to out_, so a refused entry
// leaves the archive as it was and other entries can still be added.
std::expected<void, ZipError> Writer::add(std::string_view name, Bytes data, const EntryOptions& options) {
    if (names_.contains(std::string(name)))
        return std::unexpected(ZipError{ZipError::Kind::Invalid, "duplicate file name '" + std::string(name) + "'"});
    if (name.size() > 0xFFFF) return std::unexpected(ZipError{ZipError::Kind::Invalid, "file name too long"});
    // Tested before compression to spare the work, and because the current size becomes this
    // entry's header offset.
    if (data.size() >= kZip32Limit || out_.size() >= kZip32Limit) return needs_zip64(name);

    ByteBuffer compressed;
    Bytes stored = data;
    if (options.method == Method::Deflated) {
        libdeflate_compressor* deflater = compressor_->for_level(options.level);
        if (!deflater) return std::unexpected(ZipError{ZipError::Kind::Io, "cannot create a Deflate encoder"});
        compressed.resize(libdeflate_deflate_compress_bound(deflater, data.size()));
        // The inner call still sees the full bound as its output size, so the result fits; the
        // outer resize then cuts the buffer to the bytes produced.
        compressed.resize(libdeflate_deflate_compress(deflater, data.data(), data.size(), compressed.data(), compressed.size()));
        stored = compressed;
    }
    // Deflate can enlarge its input, so the size is tested again. With 4,294,967,000 bytes
    // written, 295 more reach the limit and are refused. Header bytes are not counted here; the
    // next add or finish sees them.
    if (stored.size() >= kZip32Limit || out_.size() + stored.size() >= kZip32Limit) return needs_zip64(name);

    Entry entry;
    entry.flags = has_non_ascii(name) ? kUtf8NameFlag : 0;
    entry.method = static_cast<std::uint16_t>(options.method);
    entry.dos_time = options.dos_time;
    entry.dos_date = options.dos_date;
    // Taken over the uncompressed data, as ZIP requires, whatever the method.
    entry.crc32 = crc32(data);
    entry.compressed_size = stored.size();
    entry.uncompressed_size = data.size();
    entry.local_header_offset = out_.size();
    // The mode sits in the upper 16 bits: 0x81A4 becomes 0x81A40000.
    entry.external_attributes = options.unix_mode << 16;
    entry.version_made_by = kVersionMadeBy;

    reserve_more(out_, kLocalHeaderSize + name.size() + stored.size());
    put_u32(out_, kLocalHeader);
    put_u16(out_, kVersionNeeded);
    put_u16(out_, entry.flags);
    put_u16(out_, entry.method);
    put_u16(out_, entry.dos_time);
    put_u16(out_, entry.dos_date);
    put_u32(out_, entry.crc32);
    put_u32(out_, static_cast<std::uint32_t>(entry.compressed_size));
    put_u32(out_, static_cast<std::uint32_t>(entry.uncompressed_size));
    put_u16(out_, static_cast<std::uint16_t>(name.size()));
    put_u16(out_, 0);  // no extra field
    put_name(out_, name);
    out_.insert(out_.end(), stored.begin(), stored.end());

    names_.emplace(name);
    written_.push_back(Written{entry, std::string(name)});
    return {};
}

std::expected<ByteBuffer, ZipError> Writer::finish() && {
    // Must be read before the first central header is appended, since the end record points here.
    const std::uint64_t directory_offset = out_.size();
    std::size_t directory_bytes = kEndRecordSize;
    for (const Written& w : written_) directory_bytes += kCentralHeaderSize + w.name.size();
    reserve_more(out_, directory_bytes);
    for (const Written& w : written_) {
        const Entry& e = w.entry;
        put_u32(out_, kCentralHeader);
        put_u16(out_, e.version_made_by);
        put_u16(out_, kVersionNeeded);
        put_u16(out_, e.flags);
        put_u16(out_, e.method);
        put_u16(out_, e.dos_time);
        put_u16(out_, e.dos_date);
        put_u32(out_, e.crc32);
        put_u32(out_, static_cast<std::uint32_t>(e.compressed_size));
        put_u32(out_, static_cast<std::uint32_t>(e.uncompressed_size));
        put_u16(out_, static_cast<std::uint16_t>(w.name.size()));
        put_u16(out_, 0);  // extra field
        put_u16(out_, 0);  // comment
        put_u16(out_, 0);  // disk number
        put_u16(out_, 0);  // internal attributes
        put_u32(out_, e.external_attributes);
        put_u32(out_, static_cast<std::uint32_t>(e.local_header_offset));
        put_name(out_, w.name);
    }
    const std::uint64_t directory_size = out_.size() - directory_offset;
    // The entry count field has 16 bits: 65,535 entries pass, while 65,536 would wrap to 0.
    if (written_.size() > 0xFFFF || out_.size() >= kZip32Limit)
        return std::unexpected(ZipError{ZipError::Kind::Io, "the archive needs ZIP64, which is not enabled"});
    put_u32(out_, kEndRecord);
    put_u16(out_, 0);  // this disk
    put_u16(out_, 0);  // disk of the central directory
    // The count is written twice, for this disk and for the whole archive, which are the same in a
    // single-file archive.
    put_u16(out_, static_cast<std::uint16_t>(written_.size()));
    put_u16(out_, static_cast<std::uint16_t>(written_.size()));
    put_u32(out_, static_cast<std::uint32_t>(directory_size));
    put_u32(out_, static_cast<std::uint32_t>(directory_offset));
    put_u16(out_, 0);  // comment
    return std::move(out_);
}

}  // namespace quorvane::zip

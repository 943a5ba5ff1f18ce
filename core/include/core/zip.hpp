#pragma once
// ZIP archives in memory: a reader over the caller's bytes and a writer into a
// growing buffer. Deflate and CRC-32 come from libdeflate.
//
//   auto archive = zip::Reader::open(bytes);           // reads the central directory once
//   if (!archive) return PackageError::zip(archive.error().text());
//   for (std::size_t i = 0; i < archive->size(); ++i) {
//       const zip::Entry& entry = archive->entry(i);  // name, declared sizes, ...
//       if (auto opened = archive->open_entry(i); !opened) ...   // encrypted, unknown method: a Zip error
//       auto data = archive->read(i);                 // inflated and CRC-checked
//       if (!data) ...                                // failures while reading: kind Data
//   }
//   auto index = archive->find("word/document.xml");  // FileNotFound when missing
//
//   zip::Writer writer;                               // Deflate level 6, 1980-01-01, mode 0644
//   if (auto added = writer.add("a.xml", bytes); !added) ...   // a repeated name is refused
//   auto archive_bytes = std::move(writer).finish();
//
// Reading: entries are inflated into a buffer of exactly their declared
// uncompressed size; data that would run past it is an error, so a forged
// size can never make a read grow without bound. The declared sizes come from
// the central directory (ZIP64 extra fields included), so data descriptors
// need no special handling. Stored and Deflate entries are read; encrypted
// entries and other methods are refused when the entry is opened. When a
// name occurs twice, `find` gives the later entry (as a later entry replaces
// an earlier one when every entry is read in order).
//
// Error texts: `ZipError::text()` gives the archive layer's message ("invalid
// Zip archive: ...", "unsupported Zip archive: ...", "specified file not found
// in archive", "i/o error: ..."); errors of kind Data happened while reading
// an entry's data and their text is the bare detail ("Invalid checksum", ...):
// the package layer reports those as I/O errors.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/bytes.hpp"

namespace quorvane::zip {

struct ZipError {
    enum class Kind : std::uint8_t {
        Io,            // "i/o error: {}"
        Invalid,       // "invalid Zip archive: {}"
        Unsupported,   // "unsupported Zip archive: {}"
        FileNotFound,  // "specified file not found in archive"
        Data,          // a failure while reading an entry's data: the detail alone
    };
    Kind kind;
    std::string detail;

    std::string text() const;
};

enum class Method : std::uint16_t { Stored = 0, Deflated = 8 };

struct Entry {
    std::string_view name;  // as stored, into the archive bytes
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;  // declared
    std::uint64_t local_header_offset = 0;  // position in the reader's buffer
    std::uint32_t crc32 = 0;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
    std::uint32_t external_attributes = 0;
    std::uint16_t version_made_by = 0;

    bool encrypted() const { return (flags & 0x0001) != 0; }
};

class Reader {
public:
    // Reads the end record and the central directory. The bytes are not
    // copied: they must outlive the reader and every Entry name.
    static std::expected<Reader, ZipError> open(Bytes archive);

    std::size_t size() const { return entries_.size(); }
    const Entry& entry(std::size_t index) const { return entries_[index]; }

    // The index of the entry with exactly this name (the later one when the
    // name repeats), or FileNotFound.
    std::expected<std::size_t, ZipError> find(std::string_view name) const;

    // Checks that the entry can be read: its local header, its method, no
    // encryption. Failures are Invalid or Unsupported.
    std::expected<void, ZipError> open_entry(std::size_t index) const;

    // The entry's data, inflated into at most its declared size and checked
    // against its CRC-32. `open_entry`'s failures come first; failures while
    // reading the data are of kind Data.
    std::expected<ByteBuffer, ZipError> read(std::size_t index) const;
    std::expected<std::string, ZipError> read_text(std::size_t index) const;

private:
    struct Located {
        Bytes data;  // the compressed bytes that the archive holds for the entry
        std::uint64_t capacity;  // how many bytes the output may reach
    };
    std::expected<Located, ZipError> locate(std::size_t index) const;
    template <class Buffer>
    std::expected<Buffer, ZipError> read_into(std::size_t index) const;

    Bytes archive_;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> sorted_;  // entry indices sorted by name, later entries first
};

struct EntryOptions {
    Method method = Method::Deflated;
    int level = 6;
    std::uint16_t dos_time = 0;       // 00:00:00
    std::uint16_t dos_date = 0x0021;  // 1980-01-01
    std::uint32_t unix_mode = 0100644;
};

class Writer {
public:
    Writer();
    ~Writer();
    Writer(Writer&&) noexcept;
    Writer& operator=(Writer&&) noexcept;

    // Appends one entry. A name already written is refused (Invalid); an entry
    // or archive that would need ZIP64 (4 GiB or more) is refused (Data).
    std::expected<void, ZipError> add(std::string_view name, Bytes data, const EntryOptions& options = {});

    // Appends the central directory and the end record and hands back the bytes.
    std::expected<ByteBuffer, ZipError> finish() &&;

private:
    // What the central directory repeats of each written entry.
    struct Written {
        Entry entry;
        std::string name;
    };
    struct Compressor;

    ByteBuffer out_;
    std::vector<Written> written_;
    std::unordered_set<std::string> names_;
    std::unique_ptr<Compressor> compressor_;
};

// CRC-32 of the bytes (the ZIP polynomial).
std::uint32_t crc32(Bytes bytes);

}  // namespace quorvane::zip

/*
 * Checks the ZIP writer by reading its output back, and the reader on archives from build_archive,
 * some of them patched byte by byte. Failures are expected at three stages: opening the archive,
 * opening an entry and reading its data. The tests assert the stage along with the exact message,
 * so a check that moves from one stage to another shows up here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/zip.hpp"
#include "zip_fixtures.hpp"

namespace quorvane::zip {
namespace {

using testing::ArchiveOptions;
using testing::build_archive;
using testing::RawEntry;

// A failed read is recorded as a test failure and gives an empty string, so the caller's remaining
// checks still run.
std::string read_all(const Reader& reader, std::size_t index) {
    auto data = reader.read_text(index);
    EXPECT_TRUE(data) << (data ? "" : data.error().text());
    return data ? *data : std::string();
}

TEST(ZipWriter, RoundTripKeepsNamesDataAndEntrySettings) {
    Writer writer;
    std::string big(100000, 'x');
    ASSERT_TRUE(writer.add("a.xml", as_bytes("<a/>")));
    ASSERT_TRUE(writer.add("dir/\xC3\xA9t\xC3\xA9.bin", as_bytes(big)));
    ASSERT_TRUE(writer.add("empty", as_bytes("")));
    // The refused name must leave the writer usable: finish succeeds afterwards and the archive
    // holds the three earlier entries.
    auto refused = writer.add("a.xml", as_bytes("again"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "invalid Zip archive: duplicate file name 'a.xml'");
    // finish is called on the writer as an rvalue, so the writer is not used after this line.
    auto bytes = std::move(writer).finish();
    ASSERT_TRUE(bytes);

    auto reader = Reader::open(*bytes);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->size(), 3u);
    EXPECT_EQ(reader->entry(0).name, "a.xml");
    EXPECT_EQ(read_all(*reader, 0), "<a/>");
    EXPECT_EQ(read_all(*reader, 1), big);
    EXPECT_EQ(read_all(*reader, 2), "");
    for (std::size_t i = 0; i < reader->size(); ++i) {
        const Entry& e = reader->entry(i);
        EXPECT_EQ(e.method, 8);
        EXPECT_EQ(e.dos_date, 0x21);
        EXPECT_EQ(e.dos_time, 0);
        EXPECT_EQ(e.external_attributes >> 16, 0100644u);
        EXPECT_EQ(e.version_made_by >> 8, 3);  // Unix
        EXPECT_EQ((e.flags & 0x0800) != 0, i == 1) << "UTF-8 flag only for the non-ASCII name";
    }
    // A run of 100000 equal bytes shrinks to under 1000 only if the data was really deflated.
    EXPECT_LT(reader->entry(1).compressed_size, 1000u);
}

TEST(ZipReader, ArchivesThatDoNotOpen) {
    ByteBuffer sound = build_archive({{.name = "a", .data = "hello"}});
    // Leaves 17 of the 22 bytes of the end record, too few for it to be recognised.
    ByteBuffer truncated(sound.begin(), sound.end() - 5);
    ByteBuffer directory_cut = sound;
    // The offset field is followed by the 2-byte comment length, so this is its lowest byte. It
    // now reads 255, while the archive has only 100 bytes plus the short body.
    directory_cut[directory_cut.size() - 6] = 0xFF;  // directory offset far past the end
    // A ZIP64 end record that claims two million entries.
    ByteBuffer crowded = build_archive({{.name = "a", .data = "hello"}}, {.zip64_end = true});
    // Steps back over the end record (22), the locator (20) and the ZIP64 record (56), then
    // forward 32 bytes to the total entry count. 2,000,000 is 0x1E8480, stored as 80 84 1E.
    const std::size_t total_entries = crowded.size() - 22 - 20 - 56 + 32;
    crowded[total_entries] = 0x80;
    crowded[total_entries + 1] = 0x84;
    crowded[total_entries + 2] = 0x1E;  // 2,000,000
    struct Case {
        const char* label;
        ByteBuffer bytes;
        const char* text;
    } cases[] = {
        {"empty", {}, "invalid Zip archive: could not find the end of central directory record"},
        {"text", ByteBuffer{'a', ',', 'b', '\n'}, "invalid Zip archive: could not find the end of central directory record"},
        {"truncated", truncated, "invalid Zip archive: could not find the end of central directory record"},
        {"bad offset", directory_cut,
         "invalid Zip archive: the central directory lies outside the archive (truncated archive?)"},
        {"too many entries", crowded, "unsupported Zip archive: too many entries in the central directory"},
    };
    for (const Case& c : cases) {
        auto reader = Reader::open(c.bytes);
        ASSERT_FALSE(reader) << c.label;
        EXPECT_EQ(reader.error().text(), c.text) << c.label;
    }
}

TEST(ZipReader, EntriesThatCannotBeOpenedOrRead) {
    // The archive as a whole opens, and each entry fails by itself. The flag claims an encryption
    // that was not applied, and "stored-long" holds ten bytes but declares four.
    ByteBuffer bytes = build_archive({
        {.name = "crc", .data = "payload", .crc = 1234},
        {.name = "secret", .data = "x", .flags = 0x0001},
        {.name = "bzip2", .data = "x", .method = 12},
        {.name = "corrupt", .data = "x", .compressed_override = "\xFF\xFF\xFF"},
        {.name = "stored-long", .data = "0123456789", .method = 0, .declared_size = 4},
    });
    auto reader = Reader::open(bytes);
    ASSERT_TRUE(reader);
    struct Case {
        std::size_t index;
        ZipError::Kind kind;
        std::string text;
    } cases[] = {
        {0, ZipError::Kind::Data, "Invalid checksum"},
        {1, ZipError::Kind::Unsupported, "unsupported Zip archive: entry 'secret' is encrypted (a password is required)"},
        {2, ZipError::Kind::Unsupported, "unsupported Zip archive: compression method 12 is not supported"},
        {3, ZipError::Kind::Data, "corrupt deflate stream in 'corrupt'"},
        {4, ZipError::Kind::Data, "the data of 'stored-long' runs past its declared size (4 bytes)"},
    };
    for (const Case& c : cases) {
        auto data = reader->read(c.index);
        ASSERT_FALSE(data) << c.index;
        EXPECT_EQ(data.error().kind, c.kind) << c.index;
        EXPECT_EQ(data.error().text(), c.text) << c.index;
        // Unsupported entries are already refused on opening, from their headers. Data errors
        // appear only once the bytes are read, so those entries must still open.
        EXPECT_EQ(reader->open_entry(c.index).has_value(), c.kind == ZipError::Kind::Data) << c.index;
    }
}

TEST(ZipReader, DataCutShortIsAReadError) {
    ByteBuffer bytes = build_archive({{.name = "a", .data = std::string(5000, 'q'), .method = 0}});
    // Claim more compressed bytes than the archive holds.
    auto reader = Reader::open(bytes);
    ASSERT_TRUE(reader);
    ByteBuffer forged = bytes;
    // Start of the only central header: back over the end record, the 46 fixed bytes and the
    // one-byte name.
    const std::size_t central = forged.size() - 22 - 46 - 1;
    // The field starts at byte 20 of the header and held 5000, or 0x1388. Setting its third byte
    // makes it 0x7F1388, more than 8 million bytes. The archive and the entry still open, and only
    // the read runs out of data.
    forged[central + 20 + 2] = 0x7F;  // compressed size field, high bytes
    auto forged_reader = Reader::open(forged);
    ASSERT_TRUE(forged_reader);
    EXPECT_TRUE(forged_reader->open_entry(0));
    auto data = forged_reader->read(0);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().text(), "unexpected end of archive in the data of 'a'");
}

TEST(ZipReader, BombStopsAtTheDeclaredSize) {
    // 32 MiB of zeros deflate to about 32 KiB; the entry claims 1000 bytes.
    std::string zeros(32u << 20, '\0');
    std::string compressed = testing::deflate_raw(zeros, 1);
    // Asks for the 32 MiB back before the reads, as only the compressed form is needed from here
    // on.
    zeros.clear();
    zeros.shrink_to_fit();
    // Both entries have empty data, so their recorded checksum is that of no bytes. For "liar" the
    // body inflates to "tiny", which is why its error is the checksum.
    ByteBuffer bytes = build_archive(
        {{.name = "bomb", .data = "", .declared_size = 1000, .compressed_override = compressed},
         {.name = "liar", .data = "", .declared_size = 0xFFFFFFF0, .compressed_override = testing::deflate_raw("tiny")}});
    auto reader = Reader::open(bytes);
    ASSERT_TRUE(reader);
    // Started after the archive is built, so the limit covers opening's aftermath only: the two
    // reads.
    auto start = std::chrono::steady_clock::now();
    auto data = reader->read(0);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().text(), "the data of 'bomb' runs past its declared size (1000 bytes)");
    // A forged 4 GiB size is never allocated: the deflate bound of the
    // compressed data caps the buffer, and the short data fails its checksum.
    auto liar = reader->read(1);
    ASSERT_FALSE(liar);
    EXPECT_EQ(liar.error().text(), "Invalid checksum");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ZipReader, DuplicateNamesFindTheLaterEntry) {
    ByteBuffer bytes = build_archive({{.name = "a", .data = "first"}, {.name = "b", .data = "b"}, {.name = "a", .data = "second"}});
    auto reader = Reader::open(bytes);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->size(), 3u);
    auto index = reader->find("a");
    ASSERT_TRUE(index);
    // The later of two equal names wins, but the earlier entry stays in the list and can be read
    // by index.
    EXPECT_EQ(*index, 2u);
    EXPECT_EQ(read_all(*reader, 0), "first");
    // Names are matched with case, so "A" does not find "a".
    auto missing = reader->find("A");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "specified file not found in archive");
}

TEST(ZipReader, Zip64DataDescriptorsAndPrefixedArchives) {
    // Three layouts of the same 12-byte document must read alike. In the prefixed one the stored
    // offsets leave out the 7 bytes in front, so the reader has to work out that shift itself.
    struct Case {
        const char* label;
        ByteBuffer bytes;
    } cases[] = {
        {"zip64", build_archive({{.name = "x.xml", .data = "<x>zip64</x>", .zip64 = true}}, {.zip64_end = true})},
        {"descriptor", build_archive({{.name = "x.xml", .data = "<x>zip64</x>", .flags = 0x0008}})},
        {"prefixed", build_archive({{.name = "x.xml", .data = "<x>zip64</x>"}}, {.prefix = "#!stub\n"})},
    };
    for (const Case& c : cases) {
        auto reader = Reader::open(c.bytes);
        ASSERT_TRUE(reader) << c.label << ": " << reader.error().text();
        ASSERT_EQ(reader->size(), 1u) << c.label;
        EXPECT_EQ(reader->entry(0).uncompressed_size, 12u) << c.label;
        EXPECT_EQ(read_all(*reader, 0), "<x>zip64</x>") << c.label;
    }
}

}  // namespace
}  // namespace quorvane::zip

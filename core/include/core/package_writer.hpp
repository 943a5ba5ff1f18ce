#pragma once
// Writing new OPC packages: deterministic and minimal.
//
//   PackageWriter writer;
//   writer.add_default("xml", "application/xml");
//   writer.add_override("word/document.xml", "application/vnd...main+xml");   // stored as "/word/document.xml"
//   writer.add_package_relationship({"rId1", kOfficeDocumentType, "word/document.xml", std::nullopt});
//   if (auto done = writer.write_part("word/document.xml", as_bytes(xml)); !done) return ...;
//   auto bytes = std::move(writer).finish_package();
//
// Every entry is Deflate level 6, dated 1980-01-01 00:00:00, Unix mode 0644,
// without ZIP64. The archive holds the caller's parts in the order written,
// then "[Content_Types].xml", then "_rels/.rels" (always written). Content
// types and package relationships are written in the order added, unsorted,
// repeats kept. The same calls always give the same bytes.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "core/package.hpp"
#include "core/xml_escape.hpp"
#include "core/zip.hpp"

namespace quorvane {

class PackageWriter {
public:
    PackageWriter() = default;

    void add_default(std::string_view extension, std::string_view content_type);
    // A part name without a leading "/" is stored with one.
    void add_override(std::string_view part_name, std::string_view content_type);
    void add_package_relationship(Relationship relationship);

    // One entry; a name already written fails with Zip, an entry of 4 GiB or more with Io,
    // a part or package past the reading limits (limits.hpp) with Write.
    std::expected<void, PackageError> write_part(std::string_view part_name, Bytes data);
    std::expected<void, PackageError> write_part(std::string_view part_name, std::string_view text) {
        return write_part(part_name, as_bytes(text));
    }
    // The part's relationships part; nothing for an empty list.
    std::expected<void, PackageError> write_part_relationships(std::string_view part_name,
                                                           const std::vector<Relationship>& relationships);

    // Writes "[Content_Types].xml" and "_rels/.rels" and returns the archive.
    std::expected<ByteBuffer, PackageError> finish_package() &&;

private:
    zip::Writer archive_;
    std::vector<std::pair<std::string, std::string>> defaults_;
    std::vector<std::pair<std::string, std::string>> overrides_;
    std::vector<Relationship> package_relationships_;
    std::uint64_t written_bytes_ = 0;  // uncompressed, over every part written
};

// The text of a relationships part: declaration, line feed, root, one
// <Relationship/> per entry, no other white space.
std::string write_relationships_xml(const std::vector<Relationship>& relationships);

}  // namespace quorvane

#pragma once
// Reading OPC packages (the ZIP container of DOCX, XLSX and PPTX) held in memory.
//
//   auto package = open_package(bytes);                 // bytes must outlive the Package
//   if (!package) return as_document_error(package.error());
//   auto text = read_part_text(*package, "word/document.xml");
//   if (!text) return ...error...;                      // limits, archive, CRC failures
//   if (!*text) ...                                     // absent part: the reader decides
//   auto rels = read_relationships(*package, "word/document.xml");
//   for (const Relationship& r : *rels) resolve_target("word/document.xml", r);
//
// Part names are ZIP entry names, compared byte for byte; the operations that
// take a part name drop one leading "/". A missing part is never an error:
// reads give an absent value, an empty list or an empty map.
//
// Every read is bounded before anything is inflated: a part declared larger
// than 64 MiB, or one that would bring the package's running total past
// 256 MiB, fails with an Xml error ("Part '...' exceeds maximum uncompressed
// size (...)", "Package exceeds maximum uncompressed size (...)"). Data that
// inflates past its declared size, and a CRC mismatch ("Invalid checksum"),
// fail with an Io error. A Package is used by one thread at a time.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/zip.hpp"

namespace quorvane {

using SharedBytes = std::shared_ptr<const ByteBuffer>;

struct Package {
    zip::Reader archive;
    // From "[Content_Types].xml": extension (ASCII lower-cased) to content
    // type, and part name exactly as written to content type.
    std::unordered_map<std::string, std::string> defaults;
    std::unordered_map<std::string, std::string> overrides;
    // Parts read with read_part_bytes, shared by reference count.
    std::unordered_map<std::string, SharedBytes> part_cache;
    // Uncompressed bytes read so far (saturating), checked against the package limit.
    std::uint64_t bytes_read = 0;
};

struct Relationship {
    std::string id;
    std::string type;
    std::string target;  // as written, unescaped
    std::optional<std::string> target_mode;
};

std::expected<Package, PackageError> open_package(Bytes bytes);

// The part as text (invalid UTF-8 replaced by U+FFFD), or absent.
std::expected<std::optional<std::string>, PackageError> read_part_text(Package& package, std::string_view name);
// The part's bytes, cached: a second read shares the buffer and counts nothing.
std::expected<std::optional<SharedBytes>, PackageError> read_part_bytes(Package& package, std::string_view name);
// True when the part exists and its entry can be opened.
bool has_part(const Package& package, std::string_view name);
// The names that begin with the prefix and end with ".xml", sorted byte-wise.
std::vector<std::string> list_parts_with_prefix(const Package& package, std::string_view prefix);

// "word/document.xml" gives "word/_rels/document.xml.rels"; "" gives "_rels/.rels".
std::string rels_path_for_part(std::string_view part_name);
// The relationships of a part ("" for the package itself), in document order.
std::expected<std::vector<Relationship>, PackageError> read_relationships(Package& package, std::string_view part_name);
// The target as a part name relative to the package root; external targets
// and fragments ("#name") unchanged.
std::string resolve_target(std::string_view source_part, const Relationship& relationship);
// Id to resolved target; a later id replaces an earlier one.
std::unordered_map<std::string, std::string> relationships_by_id(const std::vector<Relationship>& relationships,
                                                                 std::string_view source_part);

}  // namespace quorvane

/*
 * Frames a package for the document writers: start_package hands out a writer, the caller fills it
 * with parts, and finish_package takes it over, links the main part and returns the bytes.
 */
#include "writer_common.hpp"

#include <optional>

namespace quorvane::writer {

std::string relationship_type(std::string_view name) {
    std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    type += name;
    return type;
}

std::string relationship_id(std::uint64_t number) { return "rId" + std::to_string(number); }

PackageWriter start_package() {
    PackageWriter writer;
    writer.add_default("rels", "application/vnd.openxmlformats-package.relationships+xml");
    writer.add_default("xml", "application/xml");
    return writer;
}

std::expected<ByteBuffer, PackageError> finish_package(PackageWriter writer, std::string_view main_part) {
    // This "rId1" may repeat an id among a part's own relationships: ids are unique within one
    // relationships part only.
    writer.add_package_relationship(
        Relationship{"rId1", relationship_type("officeDocument"), std::string(main_part), std::nullopt});
    return std::move(writer).finish_package();
}

}  // namespace quorvane::writer

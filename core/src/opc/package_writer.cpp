// Writing new packages from fixed templates.
#include "core/package_writer.hpp"

#include "core/limits.hpp"
#include "opc/archive_errors.hpp"

namespace quorvane {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kRelationshipsRoot =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
constexpr std::string_view kTypesRoot = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";

// Only the value is escaped; the name is written as given and must already be valid XML.
void append_attribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    append_escaped_xml_attr(out, value);
    out += '"';
}

// Entries appear in the order they were added, and repeats are not merged, so adding the same
// extension twice writes two elements.
std::string content_types_xml(const std::vector<std::pair<std::string, std::string>>& defaults,
                              const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::string out;
    out += kDeclaration;
    out += kTypesRoot;
    for (const auto& [extension, type] : defaults) {
        out += "<Default";
        append_attribute(out, "Extension", extension);
        append_attribute(out, "ContentType", type);
        out += "/>";
    }
    for (const auto& [part, type] : overrides) {
        out += "<Override";
        append_attribute(out, "PartName", part);
        append_attribute(out, "ContentType", type);
        out += "/>";
    }
    out += "</Types>";
    return out;
}

}  // namespace

std::string write_relationships_xml(const std::vector<Relationship>& relationships) {
    std::string out;
    out += kDeclaration;
    out += kRelationshipsRoot;
    for (const Relationship& relationship : relationships) {
        out += "<Relationship";
        append_attribute(out, "Id", relationship.id);
        append_attribute(out, "Type", relationship.type);
        append_attribute(out, "Target", relationship.target);
        // The attribute is left out when no mode is set, rather than written empty.
        if (relationship.target_mode) append_attribute(out, "TargetMode", *relationship.target_mode);
        out += "/>";
    }
    out += "</Relationships>";
    return out;
}

void PackageWriter::add_default(std::string_view extension, std::string_view content_type) {
    defaults_.emplace_back(extension, content_type);
}

void PackageWriter::add_override(std::string_view part_name, std::string_view content_type) {
    // Override names are written with a leading slash, so "a/b.xml" becomes "/a/b.xml" and
    // "/a/b.xml" stays as it is.
    std::string name = part_name.starts_with('/') ? std::string(part_name) : "/" + std::string(part_name);
    overrides_.emplace_back(std::move(name), content_type);
}

void PackageWriter::add_package_relationship(Relationship relationship) {
    package_relationships_.push_back(std::move(relationship));
}

std::expected<void, PackageError> PackageWriter::write_part(std::string_view part_name, Bytes data) {
    // What is written is held to the limits it will be read back under.
    if (data.size() > limits::part_bytes)
        return std::unexpected(PackageError::write("part too large: " + std::to_string(data.size()) + " bytes in '" +
                                               std::string(part_name) + "' (the limit is " +
                                               std::to_string(limits::part_bytes) + " bytes)"));
    // Tested with the new part included and before anything is stored, so a refused part changes
    // neither the archive nor the count. Exactly reaching the limit is allowed.
    if (written_bytes_ + data.size() > limits::package_bytes)
        return std::unexpected(PackageError::write("package too large: " + std::to_string(written_bytes_ + data.size()) +
                                               " bytes (the limit is " + std::to_string(limits::package_bytes) +
                                               " bytes)"));
    // The count rises before the archive takes the part, so a part that the archive then rejects
    // still counts towards the limit.
    written_bytes_ += data.size();
    auto added = archive_.add(part_name, data);
    if (!added) return std::unexpected(to_opc_error(added.error()));
    return {};
}

std::expected<void, PackageError> PackageWriter::write_part_relationships(std::string_view part_name,
                                                                      const std::vector<Relationship>& relationships) {
    // A part without relationships gets no relationships file at all, and that counts as success.
    if (relationships.empty()) return {};
    // The view points into a temporary string, which lives until this full expression ends and so
    // outlasts the write.
    return write_part(rels_path_for_part(part_name), std::string_view(write_relationships_xml(relationships)));
}

// Ends the writing and may be called only on an rvalue, because it takes over the writer's
// contents; the caller's object should not be used for more parts afterwards.
std::expected<ByteBuffer, PackageError> PackageWriter::finish_package() && {
    PackageWriter writer = std::move(*this);
    // Written at the end because the list of types is complete only once the caller has finished
    // adding. Like other parts it goes through write_part, so it can fail on the size limits.
    if (auto done = writer.write_part("[Content_Types].xml", std::string_view(content_types_xml(writer.defaults_, writer.overrides_)));
        !done)
        return std::unexpected(done.error());
    // Unlike write_part_relationships, this writes the file even when there are no relationships,
    // leaving an empty root element.
    if (auto done = writer.write_part("_rels/.rels", std::string_view(write_relationships_xml(writer.package_relationships_)));
        !done)
        return std::unexpected(done.error());
    auto bytes = std::move(writer.archive_).finish();
    // A failure to finish is reported as a ZIP error whatever its kind, without the I/O case that
    // to_opc_error makes for data errors.
    if (!bytes) return std::unexpected(PackageError::zip(bytes.error().text()));
    return std::move(*bytes);
}

}  // namespace quorvane

#pragma once
// The document-property parts of a package, read the same way for every
// format: the flat parts (docProps/core.xml, docProps/app.xml) and the
// custom part (docProps/custom.xml). A missing part gives an empty map.
#include <expected>
#include <optional>
#include <string_view>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/package.hpp"

namespace quorvane {

// How a flat part names its properties: by the element's local name (with
// invalid UTF-8 replaced) or by its qualified name as written ("dc:title").
enum class PropertyKeys { LocalName, QualifiedName };

// A flat property part: element name to its trimmed, unescaped text.
std::expected<PropertyMap, PackageError> read_properties_part(Package& package, std::string_view part_name,
                                                          PropertyKeys keys = PropertyKeys::LocalName);

// The custom part: each `property` element's name attribute to the text of
// whatever elements it holds, unescaped and trimmed.
std::expected<PropertyMap, PackageError> read_custom_properties_part(Package& package);

// The core, extended and custom properties keyed by local name; none when
// all three are empty.
std::expected<std::optional<DocumentProperties>, PackageError> read_document_properties(Package& package);

}  // namespace quorvane

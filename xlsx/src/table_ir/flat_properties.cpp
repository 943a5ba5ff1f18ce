// The core and extended property parts of a spreadsheet, keyed by qualified
// element names ("dc:title", "Application").
#include "core/property_parts.hpp"
#include "xlsx/workbook.hpp"

namespace quorvane {

std::expected<DocumentProperties, PackageError> read_workbook_properties(Package& package) {
    DocumentProperties properties;
    auto core = read_properties_part(package, "docProps/core.xml", PropertyKeys::QualifiedName);
    if (!core) return std::unexpected(as_document_error(std::move(core.error())));
    auto app = read_properties_part(package, "docProps/app.xml", PropertyKeys::QualifiedName);
    if (!app) return std::unexpected(as_document_error(std::move(app.error())));
    properties.core = std::move(*core);
    properties.app = std::move(*app);
    return properties;
}

}  // namespace quorvane

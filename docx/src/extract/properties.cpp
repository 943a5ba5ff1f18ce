// The core, extended and custom document properties.
#include "core/property_parts.hpp"
#include "extract/docx_parts.hpp"

namespace quorvane::docx {

std::expected<std::optional<DocumentProperties>, PackageError> read_docx_properties(Package& package) {
    auto properties = read_document_properties(package);
    if (!properties) return std::unexpected(as_document_error(std::move(properties.error())));
    return std::move(*properties);
}

}  // namespace quorvane::docx

/*
 * Finds an element's relationship id in its first prefixed attribute with the local name id; an
 * unprefixed id is passed over.
 */
#include "extract/pptx_parts.hpp"

namespace quorvane::pptx {

std::optional<std::string> relationship_id_attribute(const xml::Event& tag) {
    for (const xml::Attribute& attribute : tag.attributes()) {
        bool prefixed = attribute.name.find_first_of(":}") != std::string_view::npos;
        if (!prefixed || attribute.local_name() != "id") continue;
        if (auto value = xml::unescape(attribute.raw_value)) return std::move(*value);
        // A value whose references do not resolve is used as written.
        return utf8_lossy(attribute.raw_value);
    }
    return std::nullopt;
}

}  // namespace quorvane::pptx

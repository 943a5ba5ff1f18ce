// The core, extended and custom document properties.
#include "extract/docx_parts.hpp"
#include "core/unicode_text.hpp"

namespace quorvane::docx {
namespace {

std::expected<PropertyMap, DocumentError> read_properties_xml(Package& package, std::string_view part_name) {
    auto map = read_properties_part(package, part_name);
    if (!map) return std::unexpected(to_document_error(std::move(map.error())));
    return std::move(*map);
}

// Custom properties: each `property` element's name attribute to the text of
// whatever elements it holds, trimmed.
std::expected<PropertyMap, DocumentError> read_custom_properties(Package& package) {
    PropertyMap custom;
    auto part = read_part_text(package, "docProps/custom.xml");
    if (!part) return std::unexpected(to_document_error(std::move(part.error())));
    if (!*part) return custom;
    xml::Tokenizer tokens(**part, {.trim_text = true});
    std::optional<std::string> name;
    std::string value;
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(xml_error(event.error()));
        switch (event->kind) {
            case xml::EventKind::EndOfInput: return custom;
            case xml::EventKind::StartTag:
                if (!event->self_closing && element_name(*event) == "property") {
                    name = xml::attribute_by_local_name(*event, "name");
                    value.clear();
                }
                break;
            case xml::EventKind::EndTag:
                if (name && element_name(*event) == "property") {
                    custom.insert_or_assign(std::move(*name), std::string(trim_unicode_white_space(value)));
                    name.reset();
                }
                break;
            case xml::EventKind::Text:
                if (name) {
                    if (auto ok = xml::append_unescaped(event->text, value); !ok)
                        return std::unexpected(xml_error(ok.error()));
                }
                break;
            case xml::EventKind::CData: break;
        }
    }
}

}  // namespace

std::expected<std::optional<DocumentProperties>, DocumentError> read_docx_properties(Package& package) {
    auto core = read_properties_xml(package, "docProps/core.xml");
    if (!core) return std::unexpected(std::move(core.error()));
    auto app = read_properties_xml(package, "docProps/app.xml");
    if (!app) return std::unexpected(std::move(app.error()));
    auto custom = read_custom_properties(package);
    if (!custom) return std::unexpected(std::move(custom.error()));
    if (core->empty() && app->empty() && custom->empty()) return std::optional<DocumentProperties>();
    return DocumentProperties{std::move(*core), std::move(*app), std::move(*custom)};
}

}  // namespace quorvane::docx

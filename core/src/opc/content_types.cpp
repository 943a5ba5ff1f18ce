// Reading "[Content_Types].xml". Nothing looks content types up today, but a
// malformed file still makes the package fail to open.
#include "opc/content_types.hpp"

#include "core/xml.hpp"

namespace quorvane {
namespace {

// Only A to Z change; other bytes, including those of multi-byte characters, stay as they are.
std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

// Adds to the caller's maps without clearing them. On an XML error, entries read before it remain
// in the maps, so the result must be checked before they are used.
std::expected<void, PackageError> parse_content_types(std::string_view xml_text,
                                                  std::unordered_map<std::string, std::string>& defaults,
                                                  std::unordered_map<std::string, std::string>& overrides) {
    xml::Tokenizer tokens(xml_text, {.trim_text = true});
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(PackageError::xml(event.error().message));
        // The end of the input is the only way out with success, so the whole text is tokenised
        // even after the last useful element.
        if (event->kind == xml::EventKind::EndOfInput) return {};
        if (event->kind != xml::EventKind::StartTag) continue;
        if (event->is("Override")) {
            auto part = xml::attribute_by_local_name(*event, "PartName");
            auto type = xml::attribute_by_local_name(*event, "ContentType");
            // An element lacking either attribute is skipped without an error, and a repeated part
            // name takes the last type.
            if (part && type) overrides.insert_or_assign(std::move(*part), std::move(*type));
        } else if (event->is("Default")) {
            auto extension = xml::attribute_by_local_name(*event, "Extension");
            auto type = xml::attribute_by_local_name(*event, "ContentType");
            // Extensions are stored in lower case, so "XML" and "xml" share one entry; part names
            // above keep their case.
            if (extension && type) defaults.insert_or_assign(ascii_lower(std::move(*extension)), std::move(*type));
        }
    }
}

}  // namespace quorvane

// Flat property parts: element local name to text.
#include "core/package.hpp"
#include "core/xml.hpp"

namespace quorvane {

std::expected<PropertyMap, OpcError> read_properties_part(Package& package, std::string_view part_name) {
    auto text = read_part_text(package, part_name);
    if (!text) return std::unexpected(text.error());
    PropertyMap properties;
    if (!*text) return properties;
    xml::Tokenizer tokens(**text, {.trim_text = true});
    std::optional<std::string> key;
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(OpcError::xml(event.error().message));
        switch (event->kind) {
            case xml::EventKind::EndOfInput: return properties;
            case xml::EventKind::StartTag:
                if (!event->self_closing) key = utf8_lossy(event->local_name());
                break;
            case xml::EventKind::EndTag: key.reset(); break;
            case xml::EventKind::Text: {
                if (!key) break;
                auto value = xml::unescape(event->text);
                if (!value) return std::unexpected(OpcError::xml(value.error().message));
                properties.insert_or_assign(*key, std::move(*value));
                break;
            }
            case xml::EventKind::CData: break;
        }
    }
}

}  // namespace quorvane

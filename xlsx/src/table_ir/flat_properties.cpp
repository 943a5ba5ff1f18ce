// The core and extended property parts of a spreadsheet, keyed by qualified
// element names ("dc:title", "Application").
#include "xlsx/workbook.hpp"

namespace quorvane {

std::expected<PropertyMap, OoxmlError> read_flat_properties(Package& package, std::string_view part_name) {
    auto text = read_part_text(package, part_name);
    if (!text) return std::unexpected(to_ooxml_error(std::move(text.error())));
    PropertyMap properties;
    if (!*text) return properties;
    xml::Tokenizer tokens(**text, {.trim_text = true});
    std::string_view current;
    bool has_current = false;
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(OoxmlError::xml(event.error().message));
        switch (event->kind) {
            case xml::EventKind::EndOfInput: return properties;
            case xml::EventKind::StartTag:
                // An empty element neither names nor clears the current element.
                if (!event->self_closing) {
                    current = event->name;
                    has_current = true;
                }
                break;
            case xml::EventKind::EndTag: has_current = false; break;
            case xml::EventKind::Text: {
                if (!has_current) break;
                auto value = xml::unescape(event->text);
                if (!value) return std::unexpected(OoxmlError::xml(value.error().message));
                properties.insert_or_assign(std::string(current), std::move(*value));
                break;
            }
            case xml::EventKind::CData: break;
        }
    }
}

}  // namespace quorvane

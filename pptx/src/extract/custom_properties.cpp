// Custom properties: each `property` element's name attribute to the text of
// whatever elements it holds, trimmed.
#include "extract/pptx_parts.hpp"
#include "core/unicode_text.hpp"

namespace quorvane::pptx {

// `name` doubles as the marker of an open property: text is collected only while it is set, and
// the end tag clears it. A malformed part gives an error and no map.
std::expected<PropertyMap, OoxmlError> read_custom_properties(std::string_view part_text) {
    PropertyMap custom;
    xml::Tokenizer tokens(part_text, {.trim_text = true});
    std::optional<std::string> name;
    std::string value;
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(xml_error(event.error()));
        switch (event->kind) {
            case xml::EventKind::EndOfInput: return custom;
            case xml::EventKind::StartTag:
                if (!event->self_closing && event->local_name() == "property") {
                    // A property without a name attribute leaves this empty, so its text and its
                    // end tag are passed over.
                    name = xml::attribute_by_local_name(*event, "name");
                    value.clear();
                }
                break;
            case xml::EventKind::EndTag:
                if (name && event->local_name() == "property") {
                    // The pieces of text were joined with nothing between them. When two
                    // properties share a name, the later value replaces the earlier one.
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

}  // namespace quorvane::pptx

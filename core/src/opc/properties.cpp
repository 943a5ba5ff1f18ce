// The document-property parts.
#include "core/property_parts.hpp"

#include "core/unicode_text.hpp"
#include "core/xml.hpp"

namespace quorvane {

namespace {

PackageError xml_error(const xml::XmlError& error) { return PackageError::xml(error.message); }

// With qualified names an element dc:title is stored as "dc:title"; otherwise its prefix is
// dropped and it is stored as "title". In the second form two elements that differ only in prefix
// share one key, and the later one wins.
std::string key_of(const xml::Event& element, PropertyKeys keys) {
    if (keys == PropertyKeys::QualifiedName) return std::string(element.name);
    return utf8_lossy(element.local_name());
}

}  // namespace

// Flattens the part into one map from element name to text, without regard to depth. `key` holds
// the element whose text is expected next, and text met while it is unset is ignored. An absent
// part gives an empty map, while a read, tokenizer or unescape failure gives an error and drops
// what was collected.
std::expected<PropertyMap, PackageError> read_properties_part(Package& package, std::string_view part_name,
                                                          PropertyKeys keys) {
    auto text = read_part_text(package, part_name);
    if (!text) return std::unexpected(text.error());
    PropertyMap properties;
    if (!*text) return properties;
    xml::Tokenizer tokens(**text, {.trim_text = true});
    std::optional<std::string> key;
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(xml_error(event.error()));
        switch (event->kind) {
            case xml::EventKind::EndOfInput: return properties;
            case xml::EventKind::StartTag:
                // An empty element neither names nor clears the current element.
                if (!event->self_closing) key = key_of(*event, keys);
                break;
            // Any end tag clears the key, not just the one that set it, so text after a child is
            // not credited to the parent: <a>x<b>y</b>z</a> gives a = x and b = y, and z is
            // dropped.
            case xml::EventKind::EndTag: key.reset(); break;
            case xml::EventKind::Text: {
                if (!key) break;
                auto value = xml::unescape(event->text);
                if (!value) return std::unexpected(xml_error(value.error()));
                // A repeated element, or a second run of text under the same key, replaces the
                // earlier value instead of extending it.
                properties.insert_or_assign(*key, std::move(*value));
                break;
            }
            case xml::EventKind::CData: break;
        }
    }
}

// Here the key comes from the name attribute of a property element, and the value is the text
// found anywhere inside it, because the value sits in a nested typed element. That is why tags
// other than property leave `name` and `value` alone.
std::expected<PropertyMap, PackageError> read_custom_properties_part(Package& package) {
    PropertyMap custom;
    auto part = read_part_text(package, "docProps/custom.xml");
    if (!part) return std::unexpected(part.error());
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
                if (!event->self_closing && event->local_name() == "property") {
                    // A property without a name attribute leaves `name` unset, so its text and its
                    // end tag are both passed over.
                    name = xml::attribute_by_local_name(*event, "name");
                    value.clear();
                }
                break;
            case xml::EventKind::EndTag:
                if (name && event->local_name() == "property") {
                    // Trimming the finished value, after unescaping, also removes white space at
                    // the ends that was written as character references.
                    custom.insert_or_assign(std::move(*name), std::string(trim(value)));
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

std::expected<std::optional<DocumentProperties>, PackageError> read_document_properties(Package& package) {
    auto core = read_properties_part(package, "docProps/core.xml");
    if (!core) return std::unexpected(std::move(core.error()));
    auto app = read_properties_part(package, "docProps/app.xml");
    if (!app) return std::unexpected(std::move(app.error()));
    auto custom = read_custom_properties_part(package);
    if (!custom) return std::unexpected(std::move(custom.error()));
    // Absent parts and parts without any text look alike here: both count as empty, and no
    // properties are reported only when all three maps are.
    if (core->empty() && app->empty() && custom->empty()) return std::optional<DocumentProperties>();
    return DocumentProperties{std::move(*core), std::move(*app), std::move(*custom)};
}

}  // namespace quorvane

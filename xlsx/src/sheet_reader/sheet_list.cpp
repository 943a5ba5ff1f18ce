// The worksheets of a workbook: their names and part paths.
#include <unordered_map>

#include "xlsx/workbook.hpp"

namespace quorvane {

namespace {

using xml::EventKind;

constexpr std::string_view kWorkbookPart = "xl/workbook.xml";

struct NamedSheet {
    std::string name;
    std::string relationship_id;
};

std::expected<std::optional<std::string>, PackageError> workbook_text(Package& package) {
    auto text = read_part_text(package, kWorkbookPart);
    if (!text) return std::unexpected(as_document_error(std::move(text.error())));
    return std::move(*text);
}

std::expected<std::optional<std::string>, PackageError> unescaped(std::optional<std::string_view> raw) {
    if (!raw) return std::nullopt;
    auto value = xml::unescape(*raw);
    if (!value) return std::unexpected(PackageError::xml(value.error().message));
    return std::move(*value);
}

// The relationship id of a sheet: "r:id", or the id attribute under any
// other prefix bound to the relationships namespace.
std::optional<std::string_view> relationship_id_attribute(const xml::Event& element) {
    if (auto id = element.raw_attribute_qualified("r:id")) return id;
    for (const xml::Attribute& attribute : element.attributes()) {
        if (attribute.name.find(':') != std::string_view::npos && attribute.local_name() == "id") {
            return attribute.raw_value;
        }
    }
    return std::nullopt;
}

// The `sheet` elements that carry both a name and a relationship id. The
// element is recognised by its local name: workbooks written with a prefix
// for the main namespace ("x:sheet") are as valid as those without one.
std::expected<std::vector<NamedSheet>, PackageError> parse_sheet_elements(std::string_view text) {
    std::vector<NamedSheet> sheets;
    xml::Tokenizer tokens(text);
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(PackageError::xml(event.error().message));
        if (event->kind == EventKind::EndOfInput) return sheets;
        if (event->kind != EventKind::StartTag || !event->is("sheet")) continue;
        auto name = unescaped(event->raw_attribute_qualified("name"));
        if (!name) return std::unexpected(std::move(name.error()));
        auto id = unescaped(relationship_id_attribute(*event));
        if (!id) return std::unexpected(std::move(id.error()));
        if (*name && *id) sheets.push_back({std::move(**name), std::move(**id)});
    }
}

// The names of elements whose qualified name ends with "sheet", read until
// the end of the text or the first XML error.
std::vector<std::string> scan_sheet_names(std::string_view text) {
    std::vector<std::string> names;
    xml::Tokenizer tokens(text);
    for (;;) {
        auto event = tokens.next();
        if (!event || event->kind == EventKind::EndOfInput) return names;
        if (event->kind != EventKind::StartTag || event->name.size() < 5 ||
            !event->name.ends_with("sheet")) {
            continue;
        }
        for (const xml::Attribute& attribute : event->attributes()) {
            if (attribute.name != "name") continue;
            auto value = xml::unescape(attribute.raw_value);
            names.push_back(value ? std::move(*value) : utf8_lossy(attribute.raw_value));
        }
    }
}

}  // namespace

std::expected<std::vector<SheetRef>, PackageError> read_workbook_sheets(Package& package) {
    auto text = workbook_text(package);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) return std::unexpected(PackageError::missing_part(std::string(kWorkbookPart)));
    auto named = parse_sheet_elements(**text);
    if (!named) return std::unexpected(std::move(named.error()));
    auto relationships = read_relationships(package, kWorkbookPart);
    if (!relationships) return std::unexpected(as_document_error(std::move(relationships.error())));
    const auto targets = relationships_by_id(*relationships, kWorkbookPart);
    std::vector<SheetRef> sheets;
    sheets.reserve(named->size());
    for (NamedSheet& sheet : *named) {
        const auto target = targets.find(sheet.relationship_id);
        if (target == targets.end()) {
            return std::unexpected(PackageError::xml("Missing target for " + sheet.relationship_id));
        }
        sheets.push_back({std::move(sheet.name), target->second});
    }
    return sheets;
}

std::expected<std::vector<std::string>, PackageError> read_sheet_names(Bytes package_bytes) {
    auto package = open_package(package_bytes);
    if (!package) return std::unexpected(as_document_error(std::move(package.error())));
    return read_sheet_names(*package);
}

std::expected<std::vector<std::string>, PackageError> read_sheet_names(Package& package) {
    auto text = workbook_text(package);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) return std::vector<std::string>{};
    return scan_sheet_names(**text);
}

}  // namespace quorvane

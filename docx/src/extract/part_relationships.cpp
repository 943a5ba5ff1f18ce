// The external hyperlink relationships of one story part.
#include "extract/docx_parts.hpp"

namespace quorvane::docx {
namespace {

// Turns a part's relationships into a map from relationship id to resolved target, keeping only
// external hyperlinks. The type must match this string exactly, while the target mode may differ
// in ASCII case.
constexpr std::string_view kHyperlinkType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool is_external_hyperlink(const Relationship& relationship) {
    // A relationship without a target mode is left out; that test comes first because the optional
    // is dereferenced right after it.
    return relationship.target_mode && equals_ignoring_ascii_case(*relationship.target_mode, "External") &&
           relationship.type == kHyperlinkType;
}

}  // namespace

std::expected<HyperlinkTargets, PackageError> read_part_relationships(Package& package,
                                                                       std::string_view part_name) {
    auto relationships = read_relationships(package, part_name);
    if (!relationships) return std::unexpected(as_document_error(std::move(relationships.error())));
    HyperlinkTargets targets;
    for (const Relationship& relationship : *relationships) {
        if (!is_external_hyperlink(relationship)) continue;
        // Of two external hyperlinks with the same id the later one counts.
        targets.insert_or_assign(relationship.id, resolve_target(part_name, relationship));
    }
    return targets;
}

}  // namespace quorvane::docx

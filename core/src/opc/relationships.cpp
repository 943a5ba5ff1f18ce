// Relationships parts: their names, their records and the resolution of targets.
#include <vector>

#include "core/package.hpp"
#include "core/xml.hpp"

namespace quorvane {
namespace {

std::string_view trim_leading_slashes(std::string_view text) {
    while (text.starts_with('/')) text.remove_prefix(1);
    return text;
}

// Folds only A to Z, so the outcome does not depend on the locale, and bytes outside ASCII must
// match exactly.
bool equals_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The mode is compared without regard to case, the URL schemes with regard to it. A target with
// one of these schemes counts as external even when no mode is given.
bool is_external(const Relationship& relationship) {
    if (relationship.target_mode && equals_ascii_nocase(*relationship.target_mode, "External")) return true;
    const std::string_view target = relationship.target;
    return target.starts_with("http://") || target.starts_with("https://") || target.starts_with("mailto:");
}

// Drops empty and "." segments; ".." removes the last kept segment (or nothing).
std::string normalize_segments(std::string_view path) {
    std::vector<std::string_view> kept;
    while (!path.empty() || !kept.empty()) {
        std::size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        if (segment == "..") {
            // A ".." with nothing left to remove is ignored, so a path cannot climb above the
            // package root: "word/../../media/a.png" becomes "media/a.png".
            if (!kept.empty()) kept.pop_back();
        } else if (!segment.empty() && segment != ".") {
            kept.push_back(segment);
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    std::string out;
    for (std::string_view segment : kept) {
        if (!out.empty()) out += '/';
        out += segment;
    }
    return out;
}

// Names are matched exactly and other attributes are ignored, so a field whose attribute is
// missing keeps the default of a new Relationship.
void assign_relationship_field(Relationship& record, const xml::Attribute& attribute) {
    if (attribute.name == "Id") record.id = xml::decode_attribute_value(attribute.raw_value);
    else if (attribute.name == "Type") record.type = xml::decode_attribute_value(attribute.raw_value);
    else if (attribute.name == "Target") record.target = xml::decode_attribute_value(attribute.raw_value);
    else if (attribute.name == "TargetMode") record.target_mode = xml::decode_attribute_value(attribute.raw_value);
}

}  // namespace

// The _rels folder sits beside the part: "/word/document.xml" gives
// "word/_rels/document.xml.rels". An empty name, standing for the package itself, gives
// "_rels/.rels".
std::string rels_path_for_part(std::string_view part_name) {
    part_name = trim_leading_slashes(part_name);
    std::size_t slash = part_name.rfind('/');
    if (slash == std::string_view::npos) return "_rels/" + std::string(part_name) + ".rels";
    return std::string(part_name.substr(0, slash)) + "/_rels/" + std::string(part_name.substr(slash + 1)) + ".rels";
}

// Returns the records in document order, duplicates included. A part without a relationships part
// has an empty list, which is not an error; a tokenizer error discards the records read so far.
std::expected<std::vector<Relationship>, PackageError> read_relationships(Package& package, std::string_view part_name) {
    auto text = read_part_text(package, rels_path_for_part(part_name));
    if (!text) return std::unexpected(text.error());
    std::vector<Relationship> relationships;
    if (!*text) return relationships;
    xml::Tokenizer tokens(**text);
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(PackageError::xml(event.error().message));
        if (event->kind == xml::EventKind::EndOfInput) return relationships;
        // Matching the end of the name accepts any namespace prefix, while the enclosing
        // Relationships element fails the test because of its final "s". Self-closing and open
        // tags are both taken.
        if (event->kind != xml::EventKind::StartTag || !event->name.ends_with("Relationship")) continue;
        Relationship record;
        for (const xml::Attribute& attribute : event->attributes()) assign_relationship_field(record, attribute);
        relationships.push_back(std::move(record));
    }
}

// Turns a target into a package part name without a leading slash. External targets and fragments
// come back unchanged, so a caller has to tell them apart from part names itself.
std::string resolve_target(std::string_view source_part, const Relationship& relationship) {
    if (is_external(relationship)) return relationship.target;
    const std::string_view target = relationship.target;
    // A fragment ("#_ftn1") points into the source part itself: it names no part.
    if (target.starts_with('#')) return relationship.target;
    std::string_view base = trim_leading_slashes(source_part);
    std::size_t slash = base.rfind('/');
    // Relative targets start from the folder of the source part: "word/document.xml" gives "word",
    // and a part at the root gives an empty base.
    base = slash == std::string_view::npos ? std::string_view{} : base.substr(0, slash);
    if (target.starts_with('/')) return std::string(trim_leading_slashes(target));
    while (base.ends_with('/')) base.remove_suffix(1);
    std::string joined;
    if (base.empty()) {
        joined = target;
    } else if (target.size() > base.size() && target.starts_with(base) && target[base.size()] == '/') {
        // Some targets already spell out the folder from the root. From "word/document.xml",
        // "word/media/a.png" is kept as it is instead of becoming "word/word/media/a.png". The
        // slash test stops "wordart/a.png" from passing as a path inside "word".
        joined = target;
    } else {
        joined = std::string(base) + "/" + std::string(target);
    }
    // A cheap test that spares most paths the split into segments. It may also fire on a name such
    // as "a..b.xml", which does no harm because only whole "." and ".." segments are dropped.
    const bool needs_normalizing = joined.find("..") != std::string::npos || joined.find("./") != std::string::npos ||
                                   joined.starts_with('.');
    return needs_normalizing ? normalize_segments(joined) : joined;
}

// Targets are resolved against `source_part`, which must be the part the relationships were read
// for. When an id is repeated, the last record wins.
std::unordered_map<std::string, std::string> relationships_by_id(const std::vector<Relationship>& relationships,
                                                                 std::string_view source_part) {
    std::unordered_map<std::string, std::string> by_id;
    for (const Relationship& relationship : relationships)
        by_id.insert_or_assign(relationship.id, resolve_target(source_part, relationship));
    return by_id;
}

}  // namespace quorvane

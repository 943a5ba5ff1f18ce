/*
 * Turns a zip package into an in-memory map of parts and back, and sets the document title in the
 * core properties part. Loading checks each entry against the part and package size limits before
 * its data is read, and the first failure ends it. The title is changed by cutting and joining the
 * XML text rather than by parsing it into a tree, so everything outside the edited spot keeps its
 * text. That edit looks for an existing title first and adds one under the root element when there
 * is none. Failures are returned as PatchError values.
 */
#include "patch/package.hpp"

#include <optional>
#include <vector>

#include "core/limits.hpp"
#include "core/xml.hpp"
#include "patch/xml_text.hpp"
#include "core/zip.hpp"

namespace quorvane::patch {

namespace {

PatchError archive_error(const zip::ZipError& error) {
    // Failures while inflating or checking an entry's data are I/O errors.
    if (error.kind == zip::ZipError::Kind::Data) return PatchError::io(error.text());
    return PatchError::zip(error.text());
}

PatchError part_too_large(std::string_view name, std::uint64_t size) {
    return PatchError::io("Part '" + std::string(name) + "' exceeds maximum uncompressed size (" +
                          std::to_string(size) + " bytes > " + std::to_string(limits::part_bytes) + " bytes)");
}

PatchError package_too_large(std::uint64_t total) {
    return PatchError::io("Package exceeds maximum uncompressed size (" + std::to_string(total) + " bytes > " +
                          std::to_string(limits::package_bytes) + " bytes)");
}

constexpr std::string_view kCorePart = "docProps/core.xml";
constexpr std::string_view kDublinCore = "http://purl.org/dc/elements/1.1/";

// Tells a whole name from a longer one that begins the same way: in "<dc:titleX>" the byte after
// "title" is no end.
bool ends_name(char c) { return c == '>' || c == '/' || xml::is_xml_space(c); }

// The prefixes that some "xmlns:prefix" declaration binds to the Dublin Core
// namespace, in the order they appear.
std::vector<std::string_view> dublin_core_prefixes(std::string_view text) {
    // The whole text is searched, not just the root tag, so declarations on nested elements count
    // too. The views point into `text`, which must outlive them.
    std::vector<std::string_view> prefixes;
    constexpr std::string_view kDeclaration = "xmlns:";
    for (std::size_t at = text.find(kDeclaration); at != std::string_view::npos; at = text.find(kDeclaration, at + 1)) {
        const std::size_t name_start = at + kDeclaration.size();
        std::size_t p = name_start;
        while (p < text.size() && text[p] != '=' && !xml::is_xml_space(text[p]) && text[p] != '>') ++p;
        const std::string_view prefix = text.substr(name_start, p - name_start);
        while (p < text.size() && xml::is_xml_space(text[p])) ++p;
        // Not a declaration after all; the search goes on one byte past this "xmlns:".
        if (p >= text.size() || text[p] != '=') continue;
        ++p;
        while (p < text.size() && xml::is_xml_space(text[p])) ++p;
        if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) continue;
        // The value ends at the same kind of quote that opened it, so the other kind may appear
        // inside.
        const std::size_t close = text.find(text[p], p + 1);
        if (close == std::string_view::npos) break;
        // An empty prefix would make the later search look for "<:title", so it is dropped.
        if (text.substr(p + 1, close - p - 1) == kDublinCore && !prefix.empty()) prefixes.push_back(prefix);
    }
    return prefixes;
}

struct TitleElement {
    std::size_t start = std::string_view::npos;
    std::string_view qualified_name;
};

// The first title element in the Dublin Core namespace (not "dc:titleX"),
// whatever prefix the part binds to it.
TitleElement find_title_element(std::string_view text, const std::vector<std::string_view>& prefixes) {
    // Each prefix is searched on its own and the earliest hit in the text wins, whatever the order
    // of the prefixes.
    TitleElement found;
    for (std::string_view prefix : prefixes) {
        const std::string open = "<" + std::string(prefix) + ":title";
        std::size_t at = 0;
        while ((at = text.find(open, at)) != std::string_view::npos) {
            const std::size_t after = at + open.size();
            if (after < text.size() && ends_name(text[after])) break;
            at = after;
        }
        // The name is taken from `text` and not from `open`, which is gone after this round. For
        // "dc" the open string has 9 characters and the name is the 8 after the "<".
        if (at != std::string_view::npos && at < found.start) found = {at, text.substr(at + 1, open.size() - 1)};
    }
    return found;
}

// The root element: where its start tag begins and ends, and its name.
struct RootElement {
    std::size_t start = 0;
    std::size_t tag_end = 0;  // the ">" of the start tag
    std::string_view name;
    bool self_closing = false;
};

// Skips the XML declaration, comments and a doctype, then takes the first real tag. Gives nothing
// when one of those is not closed, when no tag follows, or when the start tag never ends.
std::optional<RootElement> find_root(std::string_view text) {
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        if (at + 1 < text.size() && (text[at + 1] == '?' || text[at + 1] == '!')) {
            // A comment may hold ">" in its text, so it must be skipped up to "-->" and not to the
            // first ">".
            const std::string_view end = text[at + 1] == '?' ? "?>" : (text.substr(at, 4) == "<!--" ? "-->" : ">");
            const std::size_t close = text.find(end, at + 2);
            if (close == std::string_view::npos) return std::nullopt;
            at = close + end.size();
            continue;
        }
        RootElement root;
        root.start = at;
        std::size_t p = at + 1;
        while (p < text.size() && !ends_name(text[p])) ++p;
        root.name = text.substr(at + 1, p - at - 1);
        // The ">" of the start tag, outside quoted values.
        for (char quote = 0; p < text.size(); ++p) {
            // Inside quotes a ">" is ordinary text, so it cannot end the tag; only the matching
            // quote leaves this state.
            if (quote != 0) {
                if (text[p] == quote) quote = 0;
            } else if (text[p] == '"' || text[p] == '\'') {
                quote = text[p];
            } else if (text[p] == '>') {
                break;
            }
        }
        // The name is also empty when the tag found is a closing one, since "/" ends a name at
        // once.
        if (p >= text.size() || root.name.empty()) return std::nullopt;
        root.tag_end = p;
        root.self_closing = text[p - 1] == '/';
        return root;
    }
    return std::nullopt;
}

// A new title element; it uses a prefix the root binds to Dublin Core, or
// declares "dc" itself, so the part stays well-formed.
std::string added_title(std::string_view text, const RootElement& root, const std::vector<std::string_view>& prefixes,
                        std::string_view escaped) {
    // The new title becomes a child of the root, so a prefix declared on some nested element would
    // not be in scope there. That is why only the root's start tag is looked at.
    const std::string_view root_tag = text.substr(root.start, root.tag_end - root.start);
    for (std::string_view prefix : prefixes) {
        if (root_tag.find("xmlns:" + std::string(prefix)) != std::string_view::npos) {
            const std::string name = std::string(prefix) + ":title";
            return "<" + name + ">" + std::string(escaped) + "</" + name + ">";
        }
    }
    // Carrying its own declaration, the element is valid under any root. `escaped` goes in as it
    // is, so the caller must have escaped it.
    return "<dc:title xmlns:dc=\"" + std::string(kDublinCore) + "\">" + std::string(escaped) + "</dc:title>";
}

// The text with the title set, or the closing tag that was missing.
std::expected<std::string, std::string> with_title(std::string_view text, std::string_view escaped) {
    std::vector<std::string_view> prefixes = dublin_core_prefixes(text);
    // A part that binds no prefix to the namespace is read as writers mean it.
    if (prefixes.empty()) prefixes.push_back("dc");
    const TitleElement title = find_title_element(text, prefixes);
    if (title.start == std::string_view::npos) {
        const std::optional<RootElement> root = find_root(text);
        // There is no root to take a name from, so the usual closing tag of this part is reported
        // as missing.
        if (!root) return std::unexpected(std::string("</cp:coreProperties>"));
        const std::string element = added_title(text, *root, prefixes, escaped);
        if (root->self_closing) {
            // "<cp:coreProperties .../>": opened to hold the title.
            std::size_t tag_body_end = root->tag_end - 1;
            while (tag_body_end > root->start && xml::is_xml_space(text[tag_body_end - 1])) --tag_body_end;
            // For "<cp:x />" the ">" is at 7; dropping the slash and the space leaves "<cp:x",
            // which gets its own ">", the title and a closing tag. Whatever followed the root is
            // kept.
            return std::string(text.substr(0, tag_body_end)) + ">" + element + "</" + std::string(root->name) + ">" +
                   std::string(text.substr(root->tag_end + 1));
        }
        // The ">" is left off so that a closing tag with a space before it, "</name >", is found
        // too.
        const std::string close_tag = "</" + std::string(root->name);
        const std::size_t close = text.rfind(close_tag);
        // The last match must lie after the start tag. The title goes right before it and becomes
        // the root's last child.
        if (close == std::string_view::npos || close < root->tag_end) return std::unexpected(close_tag + ">");
        return std::string(text.substr(0, close)) + element + std::string(text.substr(close));
    }
    const std::string close_tag = "</" + std::string(title.qualified_name) + ">";
    std::size_t gt = text.find('>', title.start);
    if (gt == std::string_view::npos) return std::unexpected(close_tag);
    if (text[gt - 1] == '/') {
        // An empty element: keep its attributes, give it content.
        std::string start_tag(text.substr(title.start, gt - 1 - title.start));
        while (!start_tag.empty() && xml::is_xml_space(start_tag.back())) start_tag.pop_back();
        return std::string(text.substr(0, title.start)) + start_tag + ">" + std::string(escaped) + close_tag +
               std::string(text.substr(gt + 1));
    }
    // Everything between the start tag and the first closing tag is replaced, nested markup
    // included, while the start tag keeps its attributes.
    std::size_t close = text.find(close_tag, gt + 1);
    if (close == std::string_view::npos) return std::unexpected(close_tag);
    return std::string(text.substr(0, gt + 1)) + std::string(escaped) + std::string(text.substr(close));
}

}  // namespace

// Gives either the full map or an error, never a partly filled map.
std::expected<PartMap, PatchError> load_parts(Bytes package) {
    auto archive = zip::Reader::open(package);
    if (!archive) return std::unexpected(PatchError::zip(archive.error().text()));
    PartMap parts;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < archive->size(); ++i) {
        const zip::Entry& entry = archive->entry(i);
        // Tried before the size checks, so an entry that cannot be opened is reported as a zip
        // error whatever its size.
        if (auto opened = archive->open_entry(i); !opened) return std::unexpected(PatchError::zip(opened.error().text()));
        if (entry.uncompressed_size > limits::part_bytes) {
            return std::unexpected(part_too_large(entry.name, entry.uncompressed_size));
        }
        // Every entry counts towards the package limit, even one whose name is repeated and whose
        // data is later replaced. The check comes before the read, so the entry that crosses the
        // limit is not read.
        total += entry.uncompressed_size;
        if (total > limits::package_bytes) return std::unexpected(package_too_large(total));
        auto data = archive->read(i);
        if (!data) return std::unexpected(archive_error(data.error()));
        parts[std::string(entry.name)] = std::move(*data);
    }
    // A repeated name keeps only its later bytes: the sum is taken over what stayed.
    parts.total_bytes = 0;
    for (const auto& [name, bytes] : parts) parts.total_bytes += bytes.size();
    return parts;
}

// Entries are written in the map's own iteration order, and the first one that cannot be added
// ends the write.
std::expected<ByteBuffer, PatchError> write_parts(const PartMap& parts) {
    zip::Writer writer;
    for (const auto& [name, bytes] : parts) {
        if (auto added = writer.add(name, bytes); !added) return std::unexpected(PatchError::zip(added.error().text()));
    }
    // Finishing uses the writer up, so nothing can be added afterwards.
    auto finished = std::move(writer).finish();
    if (!finished) return std::unexpected(PatchError::zip(finished.error().text()));
    return std::move(*finished);
}

std::expected<void, PatchError> write_core_title(PartMap& parts, const std::optional<std::string>& title,
                                                 PatchReport& report) {
    // No title means nothing to do, and the report stays as it was. An empty string is still a
    // title and is written, leaving the element empty.
    if (!title) return {};
    // Counted before the lookup, so the part is counted as scanned even when it is missing or
    // cannot be changed.
    report.parts_scanned += 1;
    auto found = parts.find(std::string(kCorePart));
    if (found == parts.end()) return std::unexpected(PatchError::missing_part(std::string(kCorePart)));
    auto updated = with_title(utf8_lossy(as_text(found->second)), escape_xml(*title));
    // The error from with_title is the closing tag that was not found, passed on as the missing
    // text.
    if (!updated) return std::unexpected(PatchError::text_not_found(std::string(kCorePart), std::string(updated.error())));
    store_text(parts, found->second, *updated);
    // Reached only after the new text is stored, so failed edits are not counted as modifications.
    report.parts_modified += 1;
    report.replacements_applied += 1;
    return {};
}

// Looks at the last path segment without regard to case: "a/b.XML" and "a/b.xml/" pass, while
// "a/b.xml.rels" fails because only the text after the last dot counts.
bool has_xml_extension(std::string_view name) {
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    std::size_t slash = name.rfind('/');
    std::string_view segment = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (segment == "..") return false;
    std::size_t dot = segment.rfind('.');
    // A segment that only starts with a dot, such as ".xml", is a bare name without an extension.
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view extension = segment.substr(dot + 1);
    if (extension.size() != 3) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(extension[0]) == 'x' && lower(extension[1]) == 'm' && lower(extension[2]) == 'l';
}

}  // namespace quorvane::patch

#include "patch/package.hpp"

#include "core/limits.hpp"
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
constexpr std::string_view kTitleOpen = "<dc:title";
constexpr std::string_view kTitleClose = "</dc:title>";
constexpr std::string_view kCoreClose = "</cp:coreProperties>";

bool ends_title_name(char c) { return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The start of the first dc:title element (not "dc:titleX"), or npos.
std::size_t find_title_element(std::string_view text) {
    std::size_t at = 0;
    while ((at = text.find(kTitleOpen, at)) != std::string_view::npos) {
        std::size_t after = at + kTitleOpen.size();
        if (after < text.size() && ends_title_name(text[after])) return at;
        at = after;
    }
    return std::string_view::npos;
}

// The start tag of an added title. It declares the dc prefix itself when the
// root element does not (some writers declare it on each element), so the
// part stays well-formed.
std::string added_title_tag(std::string_view text) {
    std::size_t root = text.find("<cp:coreProperties");
    std::size_t root_end = root == std::string_view::npos ? root : text.find('>', root);
    bool declared = root_end != std::string_view::npos &&
                    text.substr(root, root_end - root).find("xmlns:dc=") != std::string_view::npos;
    return declared ? "<dc:title>" : "<dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
}

// The text with the title set, or the closing tag that was missing.
std::expected<std::string, std::string_view> with_title(std::string_view text, std::string_view escaped) {
    std::size_t start = find_title_element(text);
    if (start == std::string_view::npos) {
        std::size_t close = text.find(kCoreClose);
        if (close == std::string_view::npos) return std::unexpected(kCoreClose);
        return std::string(text.substr(0, close)) + added_title_tag(text) + std::string(escaped) + "</dc:title>" +
               std::string(text.substr(close));
    }
    std::size_t gt = text.find('>', start);
    if (gt == std::string_view::npos) return std::unexpected(kTitleClose);
    if (text[gt - 1] == '/') {
        // An empty element: keep its attributes, give it content.
        std::string start_tag(text.substr(start, gt - 1 - start));
        while (!start_tag.empty() && (start_tag.back() == ' ' || start_tag.back() == '\t' ||
                                      start_tag.back() == '\n' || start_tag.back() == '\r')) {
            start_tag.pop_back();
        }
        return std::string(text.substr(0, start)) + start_tag + ">" + std::string(escaped) + "</dc:title>" +
               std::string(text.substr(gt + 1));
    }
    std::size_t close = text.find(kTitleClose, gt + 1);
    if (close == std::string_view::npos) return std::unexpected(kTitleClose);
    return std::string(text.substr(0, gt + 1)) + std::string(escaped) + std::string(text.substr(close));
}

}  // namespace

std::expected<PartMap, PatchError> load_parts(Bytes package) {
    auto archive = zip::Reader::open(package);
    if (!archive) return std::unexpected(PatchError::zip(archive.error().text()));
    PartMap parts;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < archive->size(); ++i) {
        const zip::Entry& entry = archive->entry(i);
        if (auto opened = archive->open_entry(i); !opened) return std::unexpected(PatchError::zip(opened.error().text()));
        if (entry.uncompressed_size > limits::part_bytes) {
            return std::unexpected(part_too_large(entry.name, entry.uncompressed_size));
        }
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

std::expected<ByteBuffer, PatchError> write_parts(const PartMap& parts) {
    zip::Writer writer;
    for (const auto& [name, bytes] : parts) {
        if (auto added = writer.add(name, bytes); !added) return std::unexpected(PatchError::zip(added.error().text()));
    }
    auto finished = std::move(writer).finish();
    if (!finished) return std::unexpected(PatchError::zip(finished.error().text()));
    return std::move(*finished);
}

std::expected<void, PatchError> write_core_title(PartMap& parts, const std::optional<std::string>& title,
                                                 PatchReport& report) {
    if (!title) return {};
    report.parts_scanned += 1;
    auto found = parts.find(std::string(kCorePart));
    if (found == parts.end()) return std::unexpected(PatchError::missing_part(std::string(kCorePart)));
    auto updated = with_title(utf8_lossy(as_text(found->second)), escape_xml(*title));
    if (!updated) return std::unexpected(PatchError::text_not_found(std::string(kCorePart), std::string(updated.error())));
    store_text(parts, found->second, *updated);
    report.parts_modified += 1;
    report.replacements_applied += 1;
    return {};
}

bool has_xml_extension(std::string_view name) {
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    std::size_t slash = name.rfind('/');
    std::string_view segment = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (segment == "..") return false;
    std::size_t dot = segment.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view extension = segment.substr(dot + 1);
    if (extension.size() != 3) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(extension[0]) == 'x' && lower(extension[1]) == 'm' && lower(extension[2]) == 'l';
}

}  // namespace quorvane::patch

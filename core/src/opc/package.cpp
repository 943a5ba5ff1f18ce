// Opening a package and reading its parts within the size limits.
#include "core/package.hpp"

#include <algorithm>
#include <limits>

#include "core/limits.hpp"
#include "core/xml.hpp"
#include "opc/archive_errors.hpp"
#include "opc/content_types.hpp"
#include "opc/reader_text.hpp"

namespace quorvane {
namespace {

constexpr std::string_view kContentTypesPart = "[Content_Types].xml";

// Part names may come with a leading slash, but entries are looked up without one. Only one slash
// goes, so "//a" becomes "/a".
std::string_view drop_one_slash(std::string_view name) {
    if (name.starts_with('/')) name.remove_prefix(1);
    return name;
}

// Stops at the largest value instead of wrapping round, since a wrapped total would be small and
// pass the package limit.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

PackageError part_too_large(std::string_view name, std::uint64_t size) {
    return PackageError::xml("Part '" + std::string(name) + "' exceeds maximum uncompressed size (" + std::to_string(size) +
                         " bytes > " + std::to_string(limits::part_bytes) + " bytes)");
}

PackageError package_too_large(std::uint64_t total) {
    return PackageError::xml("Package exceeds maximum uncompressed size (" + std::to_string(total) + " bytes > " +
                         std::to_string(limits::package_bytes) + " bytes)");
}

// The index of an existing entry that can be opened; absent when there is no
// such entry; a Zip error when it exists but cannot be opened.
std::expected<std::optional<std::size_t>, PackageError> open_entry(const zip::Reader& archive, std::string_view name) {
    auto index = archive.find(name);
    if (!index) {
        // An absent entry is an ordinary answer, not an error; callers see an empty optional and
        // decide for themselves.
        if (index.error().kind == zip::ZipError::Kind::FileNotFound) return std::nullopt;
        return std::unexpected(to_opc_error(index.error()));
    }
    if (auto opened = archive.open_entry(*index); !opened) return std::unexpected(to_opc_error(opened.error()));
    return *index;
}

// Checks both limits against the declared size, then reads the entry.
template <class Buffer>
std::expected<std::optional<Buffer>, PackageError> read_counted(Package& package, std::string_view name) {
    auto index = open_entry(package.archive, name);
    if (!index) return std::unexpected(index.error());
    if (!*index) return std::nullopt;
    // The declared size is known before the data is read, so an oversized part is refused without
    // being unpacked.
    const std::uint64_t declared = package.archive.entry(**index).uncompressed_size;
    if (declared > limits::part_bytes) return std::unexpected(part_too_large(name, declared));
    // bytes_read covers earlier reads from this package, so many parts that are small enough alone
    // can still exceed the limit together.
    const std::uint64_t total = saturating_add(package.bytes_read, declared);
    if (total > limits::package_bytes) return std::unexpected(package_too_large(total));
    std::expected<Buffer, zip::ZipError> data;
    if constexpr (std::is_same_v<Buffer, std::string>) data = package.archive.read_text(**index);
    else data = package.archive.read(**index);
    if (!data) return std::unexpected(to_opc_error(data.error()));
    package.bytes_read = saturating_add(package.bytes_read, data->size());
    // Reached after bytes_read has grown by the size actually read, so replacing the data here
    // does not alter the count. No value means that the data stays as it was read.
    if (auto normalised = reader_xml_text(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()))) {
        if constexpr (std::is_same_v<Buffer, std::string>) *data = std::move(*normalised);
        else data->assign(normalised->begin(), normalised->end());
    }
    return std::optional<Buffer>(std::move(*data));
}

}  // namespace

// Reads the archive and then its content types part, which is held to the part limit but not added
// to bytes_read.
std::expected<Package, PackageError> open_package(Bytes bytes) {
    auto archive = zip::Reader::open(bytes);
    if (!archive) return std::unexpected(to_opc_error(archive.error()));
    Package package{std::move(*archive), {}, {}, {}, 0};
    auto index = open_entry(package.archive, kContentTypesPart);
    if (!index) return std::unexpected(index.error());
    // A package without the content types part still opens, with both maps empty.
    if (!*index) return package;
    const std::uint64_t declared = package.archive.entry(**index).uncompressed_size;
    if (declared > limits::part_bytes) return std::unexpected(part_too_large(kContentTypesPart, declared));
    auto text = package.archive.read_text(**index);
    if (!text) return std::unexpected(to_opc_error(text.error()));
    // Invalid UTF-8 is an error here, whereas read_part_text repairs it.
    if (!is_valid_utf8(*text)) return std::unexpected(PackageError::io("stream did not contain valid UTF-8"));
    if (auto parsed = parse_content_types(*text, package.defaults, package.overrides); !parsed)
        return std::unexpected(parsed.error());
    return package;
}

// Nothing is cached, so reading the same part twice counts twice towards the package limit;
// read_part_bytes counts it once.
std::expected<std::optional<std::string>, PackageError> read_part_text(Package& package, std::string_view name) {
    name = drop_one_slash(name);
    auto text = read_counted<std::string>(package, name);
    // Passes on both an error and an absent part before the text is touched.
    if (!text || !*text) return text;
    if (!is_valid_utf8(**text)) **text = utf8_lossy(**text);
    return text;
}

std::expected<std::optional<SharedBytes>, PackageError> read_part_bytes(Package& package, std::string_view name) {
    name = drop_one_slash(name);
    // The slash was dropped first, so "/a.xml" and "a.xml" share one cache entry. A hit returns
    // the same buffer and adds nothing to bytes_read.
    if (auto cached = package.part_cache.find(std::string(name)); cached != package.part_cache.end())
        return std::optional<SharedBytes>(cached->second);
    auto bytes = read_counted<ByteBuffer>(package, name);
    if (!bytes) return std::unexpected(bytes.error());
    // Absence is not cached, so the next call looks in the archive again.
    if (!*bytes) return std::nullopt;
    // The cache and the callers share one read-only buffer, which lives until its last holder lets
    // go.
    auto shared = std::make_shared<const ByteBuffer>(std::move(**bytes));
    package.part_cache.insert_or_assign(std::string(name), shared);
    return std::optional<SharedBytes>(std::move(shared));
}

// Opens the entry without reading its data or counting it. An entry that exists but cannot be
// opened gives false, the same as an absent one.
bool has_part(const Package& package, std::string_view name) {
    auto index = open_entry(package.archive, drop_one_slash(name));
    return index && index->has_value();
}

std::vector<std::string> list_parts_with_prefix(const Package& package, std::string_view prefix) {
    prefix = drop_one_slash(prefix);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < package.archive.size(); ++i) {
        std::string_view name = package.archive.entry(i).name;
        // The suffix test also keeps out relationship files, whose names end in .xml.rels.
        if (!name.starts_with(prefix) || !name.ends_with(".xml")) continue;
        // Entries that cannot be opened are left out, in line with has_part.
        if (!package.archive.open_entry(i)) continue;
        names.emplace_back(name);
    }
    // The order is by bytes and not by number: slide10.xml comes before slide2.xml, because '1'
    // sorts before '2'. Callers that need numeric order must sort again.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quorvane

// The binary CMap folder, file names from input, and the loaders by name with
// their "usecmap" chains.
#include "cmap/bcmap_loaders.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "cmap/bcmap_code_texts.hpp"
#include "cmap/bcmap_files.hpp"
#include "cmap/cmap_limits.hpp"
#include "cmap/generated_tables.hpp"
#include "core/unicode_text.hpp"
#include "core/utf8.hpp"

namespace folioscope {

namespace {

constexpr const char* kFolderVariable = "FOLIOSCOPE_BCMAPS_DIR";
constexpr std::string_view kInstalledFolderName = "_quorvane_bcmaps";

// The error_code overload turns a failed lookup, such as a missing path or a denied one, into
// false where the plain one would throw.
bool is_directory(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// The folder installed beside the extension module that holds this code.
std::optional<std::string> folder_beside_module() {
    // dladdr finds the loaded module that holds the address of bcmaps_dir, so the search starts
    // from this code's own file and not from the host program.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&bcmaps_dir), &info) == 0 || info.dli_fname == nullptr) {
        return std::nullopt;
    }
    std::error_code error;
    // The reported module path can be relative, so it is made absolute before its parent folder is
    // taken.
    const auto module = std::filesystem::absolute(info.dli_fname, error);
    if (error) return std::nullopt;
    const std::string folder = (module.parent_path() / kInstalledFolderName).string();
    if (!is_directory(folder)) return std::nullopt;
    return folder;
}

// The whole file when it is a regular file of at most the size limit.
std::optional<std::string> read_whole_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> content;
    struct stat info {};
    // The type and size come from the open descriptor, not the path, so they describe the very
    // file that is read below. An empty file passes and gives an empty string, which the record
    // reader then rejects.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) <= cmap_limits::bcmap_file_bytes) {
        std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            // One read may return fewer bytes than asked, so the loop goes on from `done`. A file
            // that ends early leaves `done` short of the size, and nothing is returned instead of
            // a partial file.
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        if (done == bytes.size()) content = std::move(bytes);
    }
    ::close(fd);
    return content;
}

bool is_usecmap_name(std::string_view name) { return name.size() >= 4 && name.ends_with("UCS2"); }

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<ToUnicodeMap> read_unicode_by_name(const std::string& name, std::string_view bytes,
                                                 const BcmapsDir& folder) {
    auto file = read_unicode_file(bytes);
    if (!file) return std::nullopt;
    // `name` goes along as the file's own name, so a parent chain that leads back to this file
    // stops there.
    return finish_unicode_load(merge_unicode_parents(std::move(*file), folder, name));
}

std::optional<ToUnicodeMap> load_unicode_by_name(const std::string& name, const BcmapsDir& folder) {
    const auto bytes = read_bcmap_file(name, folder);
    if (!bytes) return std::nullopt;
    return read_unicode_by_name(name, *bytes, folder);
}

}  // namespace

BcmapsDir bcmaps_dir() {
    if (const char* value = std::getenv(kFolderVariable); value != nullptr) {
        const std::string path(value);
        // A value that utf8_lossy would alter, or that is not a directory, is passed over without
        // an error and the search goes on to the installed folder.
        if (quorvane::utf8_lossy(path) == path && is_directory(path)) return BcmapFolder{path, {}};
    }
    if (auto installed = folder_beside_module()) return BcmapFolder{std::move(*installed), {}};
#ifdef QV_SOURCE_BCMAPS_DIR
    if (is_directory(QV_SOURCE_BCMAPS_DIR)) return BcmapFolder{QV_SOURCE_BCMAPS_DIR, {}};
#endif
    return std::nullopt;
}

// With no slash in the accepted set and ".." refused anywhere, a name cannot leave the folder:
// "GBK-EUC-H" passes, while "a/b" and "a..b" fail.
bool is_safe_cmap_name(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '+' || c == '-';
    });
}

std::optional<std::string> read_bcmap_file(std::string_view name, const BcmapsDir& folder) {
    // Names come from PDF files: only plain names inside the folder are read.
    if (!folder || !is_safe_cmap_name(name)) return std::nullopt;
    const std::string path = folder->path + "/" + std::string(name) + ".bcmap";
    // A folder with its own read_file answers for the full path in place of the disk; the name has
    // been checked by then in both cases.
    return folder->read_file ? folder->read_file(path) : read_whole_file(path);
}

std::optional<ToUnicodeMap> finish_unicode_load(ToUnicodeMap map) {
    // Only ranges and chars are counted, so a map whose texts sit in file_chars alone would be
    // dropped here; load_ucs2_bcmap_on_demand sets its width itself for that reason.
    if (map.ranges.empty() && map.chars.empty()) return std::nullopt;
    map.code_width = 2;
    return map;
}

ToUnicodeMap merge_unicode_parents(UnicodeFile file, const BcmapsDir& folder, std::string_view own_name) {
    std::vector<std::string> visited;
    if (!own_name.empty()) visited.emplace_back(own_name);
    std::vector<ToUnicodeMap> levels;
    // levels[0] is the file itself and each later entry is the parent of the one before. Starting
    // at size 1, the loop's bound admits at most usecmap_depth parents.
    levels.push_back(std::move(file.map));
    std::optional<std::string> parent = std::move(file.parent);
    // Walk up as far as parents load; a name met before ends the chain.
    while (parent && levels.size() <= cmap_limits::usecmap_depth && is_usecmap_name(*parent) &&
           !contains(visited, *parent)) {
        visited.push_back(*parent);
        const auto bytes = read_bcmap_file(*parent, folder);
        // A parent that is missing or malformed ends the walk but not the load: the levels
        // gathered so far are still merged.
        if (!bytes) break;
        auto next = read_unicode_file(*bytes);
        if (!next) break;
        levels.push_back(std::move(next->map));
        parent = std::move(next->parent);
    }
    // Fold from the top ancestor down; each parent is finished as its own
    // load would finish it.
    std::optional<ToUnicodeMap> inherited;
    // With three levels, i takes 2 and then 1; with the file alone the body never runs. A level
    // that finishes empty leaves `inherited` unset, so the next one down starts afresh.
    for (std::size_t i = levels.size(); i-- > 1;) {
        ToUnicodeMap merged =
            inherited ? merge_cmap_entries(std::move(*inherited), std::move(levels[i])) : std::move(levels[i]);
        inherited = finish_unicode_load(std::move(merged));
    }
    // The file's own level is merged but not finished, because callers differ:
    // read_unicode_by_name turns an empty result into nothing, while parse_bcmap_unicode returns
    // it as it is.
    return inherited ? merge_cmap_entries(std::move(*inherited), std::move(levels[0])) : std::move(levels[0]);
}

CidCMap merge_cid_parents(CidFile file, const BcmapsDir& folder, std::string_view own_name) {
    std::vector<std::string> visited;
    if (!own_name.empty()) visited.emplace_back(own_name);
    std::vector<CidCMap> levels;
    levels.push_back(std::move(file.map));
    std::optional<std::string> parent = std::move(file.parent);
    // Unlike the Unicode chain, a parent needs no "UCS2" ending here; read_bcmap_file still
    // refuses unsafe names.
    while (parent && levels.size() <= cmap_limits::usecmap_depth && !contains(visited, *parent)) {
        visited.push_back(*parent);
        const auto bytes = read_bcmap_file(*parent, folder);
        if (!bytes) break;
        auto next = read_cid_file(*bytes);
        if (!next) break;
        levels.push_back(std::move(next->map));
        parent = std::move(next->parent);
    }
    // From the top ancestor down, each child's entries written over its
    // parent's; the width is the wider of the two.
    CidCMap merged = std::move(levels.back());
    for (std::size_t i = levels.size() - 1; i-- > 0;) {
        levels[i].cids.for_each([&](std::uint16_t code, std::uint16_t cid) { merged.cids.set(code, cid); });
        merged.code_width = std::max(merged.code_width, levels[i].code_width);
        // Codespace ranges add up instead of replacing one another, ancestors first. At the limit
        // it is the descendants' remaining ranges that are left out.
        for (const CodespaceRange& range : levels[i].codespace) {
            if (merged.codespace.size() < cmap_limits::codespace_ranges) merged.codespace.push_back(range);
        }
    }
    // Indexing waits until the list of ranges is complete, and it also serves a file with no
    // parent, since read_cid_file does not index.
    index_codespace(merged);
    return merged;
}

std::optional<ToUnicodeMap> load_ucs2_bcmap(std::string_view ordering, const BcmapsDir& folder) {
    // `ordering` is not checked here: one with a slash or a space makes a name that
    // read_bcmap_file refuses, which gives nothing.
    return load_unicode_by_name("Adobe-" + std::string(ordering) + "-UCS2", folder);
}

std::optional<ToUnicodeMap> load_ucs2_bcmap_on_demand(std::string_view ordering, const BcmapsDir& folder) {
    const std::string name = "Adobe-" + std::string(ordering) + "-UCS2";
    auto bytes = read_bcmap_file(name, folder);
    if (!bytes) return std::nullopt;
    // skim receives a copy, because `bytes` is needed again below when it declines the file. A
    // file that names a parent is declined, so a map built here has no chain to merge.
    if (auto texts = BcmapCodeTexts::skim(*bytes)) {
        ToUnicodeMap map;
        map.file_chars = std::move(texts);
        map.code_width = 2;
        return map;
    }
    return read_unicode_by_name(name, *bytes, folder);
}

std::optional<ToUnicodeMap> load_usecmap(std::string_view name, const BcmapsDir& folder) {
    if (!is_usecmap_name(name)) return std::nullopt;
    return load_unicode_by_name(std::string(name), folder);
}

std::optional<CidCMap> load_cid_bcmap(std::string_view name, const BcmapsDir& folder) {
    const auto bytes = read_bcmap_file(name, folder);
    if (!bytes) return std::nullopt;
    auto file = read_cid_file(*bytes);
    if (!file) return std::nullopt;
    return merge_cid_parents(std::move(*file), folder, name);
}

ToUnicodeMap korea1_ucs2_map() {
    ToUnicodeMap map;
    std::string text;
    for (const auto& pair : generated::korea1_ucs2_pairs()) {
        // Surrogate values are not characters and have no valid UTF-8 form, so their CIDs stay
        // unmapped.
        if (pair.value >= 0xD800 && pair.value <= 0xDFFF) continue;
        text.clear();
        quorvane::append_utf8(text, pair.value);
        map.chars.set(pair.cid, text);
    }
    map.code_width = 2;
    return map;
}

std::optional<ToUnicodeMap> ordering_ucs2_map(std::string_view ordering, const BcmapsDir& folder) {
    // Answered before the folder is used, so Korea1 works even when bcmaps_dir found none.
    if (ordering == "Korea1") return korea1_ucs2_map();
    if (ordering == "GB1" || ordering == "CNS1" || ordering == "Japan1") return load_ucs2_bcmap(ordering, folder);
    return std::nullopt;
}

}  // namespace folioscope

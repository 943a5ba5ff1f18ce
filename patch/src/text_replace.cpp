#include "patch/text_replace.hpp"

#include "patch/xml_text.hpp"

namespace quorvane::patch {

std::vector<std::string> part_names(const PartMap& parts) {
    std::vector<std::string> names;
    names.reserve(parts.size());
    for (const auto& [name, bytes] : parts) names.push_back(name);
    return names;
}

void store_text(std::vector<std::uint8_t>& part, std::string_view text) { part.assign(text.begin(), text.end()); }

TextReplace with_escaped_replacement(const TextReplace& replace) {
    TextReplace escaped = replace;
    escaped.to = escape_xml(replace.to);
    return escaped;
}

std::expected<ReplacedText, PatchError> apply_text_replace(std::string_view text, const TextSearch& search) {
    auto matches = search.find(text);
    if (!matches) return std::unexpected(matches.error());
    ReplacedText result;
    if (matches->empty()) {
        result.text.assign(text);
        return result;
    }
    const std::string& to = search.replace().to;
    result.text.reserve(text.size() + matches->size() * to.size());
    std::size_t copied = 0;
    for (const MatchSpan& match : *matches) {
        result.text.append(text.substr(copied, match.start - copied));
        result.text.append(to);
        copied = match.end;
    }
    result.text.append(text.substr(copied));
    result.count = matches->size();
    return result;
}

std::expected<ReplacedText, PatchError> apply_text_replace(std::string_view text, const TextReplace& replace) {
    return apply_text_replace(text, TextSearch(replace));
}

namespace {

// Replaces in one present part; the number of replacements made (the part is
// stored and counted only when it is greater than 0).
std::expected<std::size_t, PatchError> replace_in_present_part(std::vector<std::uint8_t>& part,
                                                               const TextSearch& search, PatchReport& report) {
    std::string text = utf8_lossy(as_text(part));
    auto replaced = apply_text_replace(text, search);
    if (!replaced) return std::unexpected(replaced.error());
    if (replaced->count == 0) return 0;
    store_text(part, replaced->text);
    report.parts_modified += 1;
    report.replacements_applied += replaced->count;
    return replaced->count;
}

std::string joined_names(const std::vector<std::string>& names) {
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) joined += ',';
        joined += names[i];
    }
    return joined;
}

}  // namespace

std::expected<void, PatchError> replace_in_part(PartMap& parts, const std::string& name, const TextSearch& search,
                                                PatchReport& report) {
    report.parts_scanned += 1;
    auto found = parts.find(name);
    if (found == parts.end()) return std::unexpected(PatchError::missing_part(name));
    auto count = replace_in_present_part(found->second, search, report);
    if (!count) return std::unexpected(count.error());
    if (*count == 0) return std::unexpected(PatchError::text_not_found(name, search.replace().from));
    return {};
}

std::expected<void, PatchError> replace_in_parts(PartMap& parts, const std::vector<std::string>& names,
                                                 const TextSearch& search, PatchReport& report) {
    if (names.empty()) return std::unexpected(PatchError::text_not_found("", search.replace().from));
    bool changed = false;
    for (const std::string& name : names) {
        report.parts_scanned += 1;
        auto found = parts.find(name);
        if (found == parts.end()) continue;
        auto count = replace_in_present_part(found->second, search, report);
        if (!count) return std::unexpected(count.error());
        changed = changed || *count > 0;
    }
    if (!changed) return std::unexpected(PatchError::text_not_found(joined_names(names), search.replace().from));
    return {};
}

}  // namespace quorvane::patch

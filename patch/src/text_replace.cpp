/*
 * Applies a text search and replacement to the parts of a package and keeps the byte total and the
 * report in step. A part's bytes become text, the search supplies match spans, the result is built
 * in memory, and store_text writes it back. One entry point works on a single part and the other
 * on a list, and both go through the same helper, so limits and counts are handled alike.
 */
#include "patch/text_replace.hpp"

#include "patch/write_limits.hpp"
#include "patch/xml_text.hpp"

namespace quorvane::patch {

std::vector<std::string> part_names(const PartMap& parts) {
    std::vector<std::string> names;
    names.reserve(parts.size());
    for (const auto& [name, bytes] : parts) names.push_back(name);
    return names;
}

// `part` must belong to `parts`, and `text` must not be a view of `part`, because the assignment
// overwrites those bytes. Both growth checks come before either the part or the total is changed.
// With a total of 1000, a part of 200 and a text of 250, the new total is 1050.
void store_text(PartMap& parts, std::vector<std::uint8_t>& part, std::string_view text) {
    check_part_growth(text.size());
    // The numbers are unsigned, so a total smaller than the part gives 0 instead of wrapping
    // round.
    const std::uint64_t others = parts.total_bytes >= part.size() ? parts.total_bytes - part.size() : 0;
    check_package_growth(others + text.size());
    part.assign(text.begin(), text.end());
    parts.total_bytes = others + text.size();
}


// Works on a copy and escapes just the replacement; the search text stays as the caller gave it.
TextReplace with_escaped_replacement(const TextReplace& replace) {
    TextReplace escaped = replace;
    escaped.to = escape_xml(replace.to);
    return escaped;
}

// The text is searched twice: once to learn the size of the result, which
// is checked against the part limit before anything is built, and once to
// build it. Matches are never gathered (a one-letter search over a large part
// has as many matches as letters).
std::expected<ReplacedText, PatchError> apply_text_replace(std::string_view text, const TextSearch& search,
                                                           std::uint64_t made_before) {
    const std::string& to = search.replace().to;
    std::uint64_t matched = 0;
    std::size_t count = 0;
    auto counted = search.for_each_match(text, [&](MatchSpan match) {
        matched += match.end - match.start;
        ++count;
    });
    if (!counted) return std::unexpected(counted.error());
    ReplacedText result;
    if (count == 0) {
        result.text.assign(text);
        return result;
    }
    check_replacement_count(made_before, count);
    // Subtracting first cannot go below 0, since matches do not overlap and lie within the text.
    // For 100 bytes with 3 matches of 4 and a replacement of 6, the size is 100 - 12 + 18 = 106.
    const std::uint64_t size = text.size() - matched + static_cast<std::uint64_t>(count) * to.size();
    check_part_growth(size);
    result.text.reserve(size);
    std::size_t copied = 0;
    // This walk relies on the matches arriving in order, as each one appends the text since the
    // previous match.
    auto built = search.for_each_match(text, [&](MatchSpan match) {
        result.text.append(text.substr(copied, match.start - copied));
        result.text.append(to);
        copied = match.end;
    });
    if (!built) return std::unexpected(built.error());
    result.text.append(text.substr(copied));
    result.count = count;
    return result;
}

std::expected<ReplacedText, PatchError> apply_text_replace(std::string_view text, const TextReplace& replace) {
    return apply_text_replace(text, TextSearch(replace));
}

namespace {

// Replaces in one present part; the number of replacements made (the part is
// stored and counted only when it is greater than 0).
std::expected<std::size_t, PatchError> replace_in_present_part(PartMap& parts, std::vector<std::uint8_t>& part,
                                                               const TextSearch& search, PatchReport& report) {
    std::string text = utf8_lossy(as_text(part));
    // The replacements reported so far are passed in, so the count check spans all parts handled
    // with this report.
    auto replaced = apply_text_replace(text, search, report.replacements_applied);
    if (!replaced) return std::unexpected(replaced.error());
    if (replaced->count == 0) return 0;
    store_text(parts, part, replaced->text);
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

// Stricter than replace_in_parts: here an absent part is an error of its own, and so is a part
// without a match.
std::expected<void, PatchError> replace_in_part(PartMap& parts, const std::string& name, const TextSearch& search,
                                                PatchReport& report) {
    report.parts_scanned += 1;
    auto found = parts.find(name);
    if (found == parts.end()) return std::unexpected(PatchError::missing_part(name));
    auto count = replace_in_present_part(parts, found->second, search, report);
    if (!count) return std::unexpected(count.error());
    if (*count == 0) return std::unexpected(PatchError::text_not_found(name, search.replace().from));
    return {};
}

// Absent parts are skipped, and one replacement in any part is enough for success. A search error
// ends the loop at once, and parts stored before it keep their new text.
std::expected<void, PatchError> replace_in_parts(PartMap& parts, const std::vector<std::string>& names,
                                                 const TextSearch& search, PatchReport& report) {
    if (names.empty()) return std::unexpected(PatchError::text_not_found("", search.replace().from));
    bool changed = false;
    for (const std::string& name : names) {
        report.parts_scanned += 1;
        auto found = parts.find(name);
        if (found == parts.end()) continue;
        auto count = replace_in_present_part(parts, found->second, search, report);
        if (!count) return std::unexpected(count.error());
        changed = changed || *count > 0;
    }
    // The error names the whole list, joined with commas, because no single part was required to
    // match.
    if (!changed) return std::unexpected(PatchError::text_not_found(joined_names(names), search.replace().from));
    return {};
}

}  // namespace quorvane::patch

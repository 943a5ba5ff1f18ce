#pragma once
// Raw text replacement over the parts of a package: the part's text, markup
// included, is searched and rewritten. Parts are replaced in place; none is
// added or removed.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "patch/patch_result.hpp"
#include "patch/records.hpp"
#include "patch/text_search.hpp"

namespace quorvane::patch {

// Every part of one package, from entry name to bytes, in byte order of names,
// with the sum of their sizes (kept by the loader and by store_text, so the
// package limit is checked as parts grow without summing them again).
struct PartMap : std::map<std::string, std::vector<std::uint8_t>> {
    std::uint64_t total_bytes = 0;
};

std::vector<std::string> part_names(const PartMap& parts);

struct ReplacedText {
    std::string text;
    std::size_t count = 0;
};

// `to` is inserted exactly as given; the count is the number of replacements.
// With `made_before` (the replacements the patch made so far), the count is
// held to the patch's replacement limit before the text is built.
std::expected<ReplacedText, PatchError> apply_text_replace(std::string_view text, const TextSearch& search,
                                                           std::uint64_t made_before = 0);
std::expected<ReplacedText, PatchError> apply_text_replace(std::string_view text, const TextReplace& replace);

// One named part: MissingPart when absent, TextNotFound when nothing changed.
std::expected<void, PatchError> replace_in_part(PartMap& parts, const std::string& name, const TextSearch& search,
                                                PatchReport& report);
// A list of parts (absent names passed over): TextNotFound, naming the list
// joined with ",", when no part changed.
std::expected<void, PatchError> replace_in_parts(PartMap& parts, const std::vector<std::string>& names,
                                                 const TextSearch& search, PatchReport& report);

// The replacement that text-level edits apply to raw part text: the same
// search with `to` escaped for XML, so no markup is written by accident.
TextReplace with_escaped_replacement(const TextReplace& replace);

// The two searches of one replacement: over raw part text (with `to` escaped
// up front, so it never writes markup) and over decoded text (escaped when
// written).
struct ReplacementSearches {
    TextReplace raw_replace;
    TextSearch raw;
    TextSearch text;

    explicit ReplacementSearches(const TextReplace& replace)
        : raw_replace(with_escaped_replacement(replace)), raw(raw_replace, true), text(replace) {}
    ReplacementSearches(const ReplacementSearches&) = delete;
};

// Replaces one part's bytes with `text`; past the part or package limit it
// throws WriteLimitExceeded and the part stays as it was.
void store_text(PartMap& parts, std::vector<std::uint8_t>& part, std::string_view text);

}  // namespace quorvane::patch

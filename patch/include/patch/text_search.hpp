#pragma once
// The search of one text replacement: a literal search for the exact policy,
// a regular expression (PCRE2, Unicode word boundaries and case folding) for
// the others. The expression is compiled on first use and kept for the
// lifetime of the search, that is for one replacement step.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "patch/patch_result.hpp"
#include "patch/records.hpp"

namespace quorvane::patch {

struct MatchSpan {
    std::size_t start;
    std::size_t end;
};

struct CompiledPattern;

// Escapes `from` for the expression syntax, wraps it in word boundaries for
// the whole-word policies and compiles it (caseless for the case-insensitive
// ones). A compilation failure is a Regex error with the engine's message.
std::expected<std::shared_ptr<const CompiledPattern>, PatchError> build_replace_regex(const TextReplace& replace);

class TextSearch {
public:
    // With `character_data_only`, matches that touch markup (a tag, a comment,
    // CDATA delimiters, or part of an entity reference) are passed over, so a
    // text-level replacement over raw part text never rewrites element names,
    // attributes or references.
    explicit TextSearch(const TextReplace& replace, bool character_data_only = false)
        : replace_(replace), character_data_only_(character_data_only) {}

    const TextReplace& replace() const { return replace_; }

    // The matches in `text`, left to right and non-overlapping: all of them,
    // or the leftmost only in mode first. An empty `from` finds nothing.
    std::expected<std::vector<MatchSpan>, PatchError> find(std::string_view text) const;

    // The same matches handed to `visit` one at a time, in order, without
    // gathering them: a one-letter search over a large part has as many
    // matches as letters.
    std::expected<void, PatchError> for_each_match(std::string_view text,
                                                   const std::function<void(MatchSpan)>& visit) const;

private:
    std::expected<void, PatchError> each_raw_match(std::string_view text, ReplaceMode mode,
                                                   const std::function<void(MatchSpan)>& visit) const;

    const TextReplace& replace_;
    bool character_data_only_;
    mutable std::shared_ptr<const CompiledPattern> compiled_;
};

}  // namespace quorvane::patch

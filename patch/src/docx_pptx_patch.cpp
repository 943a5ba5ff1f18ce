// The word-processing and presentation engines: scoped replacements, raw or
// keeping run formatting, then the document title, then the rewrite.
#include <string>
#include <vector>

#include "core/limits.hpp"
#include "patch/attribute_replace.hpp"
#include "patch/element_scan.hpp"
#include "patch/engines.hpp"
#include "patch/package.hpp"
#include "patch/paragraph_replace.hpp"
#include "patch/write_limits.hpp"

namespace quorvane::patch {

namespace {

using Status = std::expected<void, PatchError>;

const std::string kDocument = "word/document.xml";
const std::string kCore = "docProps/core.xml";


// The part bytes one patch's replacements search together. Each replacement
// is a pass over the parts its scope selects, so many replacements over a
// large part multiply. The passes of all edits are first counted over the
// parts as they stand, so a patch far past the bound fails before its first
// edit; each edit is then charged as it starts, over the parts as earlier
// edits left them, and a patch past the bound fails before that pass.
class SearchBudget {
public:
    // Keeps a reference to the map, so sizes are read afresh at every count and the map must
    // outlive the budget.
    explicit SearchBudget(const PartMap& parts) : parts_(parts) {}

    // Leaves `searched_` alone, so the plan is not charged a second time when the edits run. A
    // part selected by three edits counts three times: 10 MB becomes 30 MB.
    Status check_planned(const std::vector<std::vector<std::string>>& selections) const {
        std::uint64_t planned = 0;
        for (const auto& selected : selections) planned += bytes_of(selected);
        return within(planned);
    }

    Status charge(const std::vector<std::string>& selected) {
        searched_ += bytes_of(selected);
        return within(searched_);
    }

private:
    std::uint64_t bytes_of(const std::vector<std::string>& selected) const {
        std::uint64_t bytes = 0;
        for (const std::string& name : selected) {
            // An absent part counts as zero bytes, which leaves it to the replacement step to
            // report or pass over the missing name.
            if (const auto part = parts_.find(name); part != parts_.end()) bytes += part->second.size();
        }
        return bytes;
    }

    static Status within(std::uint64_t searched) {
        // Reaching the limit exactly is still accepted.
        if (searched <= limits::patch_search_bytes) return {};
        return std::unexpected(PatchError::io("patch too large: " + std::to_string(searched) +
                                              " bytes of parts to search (the limit is " +
                                              std::to_string(limits::patch_search_bytes) + " bytes)"));
    }

    const PartMap& parts_;
    std::uint64_t searched_ = 0;
};

// Must select the same parts as `apply_docx_replacement`, which sends the core title scope
// straight to `kCore`; otherwise the budget would charge for parts other than those searched.
std::vector<std::string> docx_searched_parts(const std::vector<std::string>& names, DocxScope scope) {
    if (scope == DocxScope::MetadataCoreTitle) return {kCore};
    return docx_scope_parts(names, scope);
}

std::vector<std::string> pptx_searched_parts(const std::vector<std::string>& names, PptxScope scope) {
    if (scope == PptxScope::MetadataCoreTitle) return {kCore};
    return pptx_scope_parts(names, scope);
}

// These scopes are replaced raw even when formatting is to be kept. MetadataCoreTitle is not
// listed because the caller has dealt with it before asking.
bool is_docx_metadata(DocxScope scope) {
    return scope == DocxScope::MetadataCore || scope == DocxScope::MetadataApp ||
           scope == DocxScope::MetadataCustom || scope == DocxScope::MetadataAll;
}

// A pass whose failure is dropped; true when it changed something.
bool optional_raw_pass(PartMap& parts, const std::vector<std::string>& names, const TextSearch& search,
                       PatchReport& report) {
    if (names.empty()) return false;
    // Drops returned errors, but WriteLimitExceeded is thrown and still passes through to the
    // engine entry.
    return replace_in_parts(parts, names, search, report).has_value();
}

// Raw replacement over the parts, and inside the comment authors' attributes
// among them: either changing something is success.
Status replace_in_parts_and_authors(PartMap& parts, const std::vector<std::string>& selected,
                                    const ReplacementSearches& search, PatchReport& report) {
    // The raw search passes over markup, so names held in attributes are reached by this pass
    // alone. For the same reason the raw pass that follows cannot match text this one has just
    // written into an attribute.
    const bool authors = replace_in_author_attributes(parts, selected, search.text, report);
    auto raw = replace_in_parts(parts, selected, search.raw, report);
    // An expression that cannot be built still surfaces: both searches share `from` and the
    // policy, so the author pass would have changed nothing either.
    if (!raw && authors) return {};
    return raw;
}

Status apply_docx_replacement(PartMap& parts, const std::vector<std::string>& names, const ScopedDocxReplace& scoped,
                              PatchReport& report) {
    ReplacementSearches search(scoped.replace);
    // Goes through the single-part call, so a package without the core part gives MissingPart, not
    // TextNotFound.
    if (scoped.scope == DocxScope::MetadataCoreTitle) return replace_in_part(parts, kCore, search.raw, report);
    std::vector<std::string> selected = docx_scope_parts(names, scoped.scope);
    const bool all = scoped.scope == DocxScope::AllText;
    if (!scoped.replace.preserve_formatting || is_docx_metadata(scoped.scope)) {
        if (all) return replace_in_parts_and_authors(parts, selected, search, report);
        return replace_in_parts(parts, selected, search.raw, report);
    }
    // Finds matches that are split over runs, such as "Hel" and "lo", which a raw search misses
    // because tags lie between the pieces.
    bool changed = replace_in_paragraphs(parts, selected, kDocxParagraph, kDocxText, search.text, report);
    if (all) {
        // The pass stands left of `||` so that it runs even when `changed` is already true. With
        // the operands swapped, a hit in the paragraphs would skip the metadata and the authors.
        changed = optional_raw_pass(parts, docx_scope_parts(names, DocxScope::MetadataAll), search.raw, report) ||
                  changed;
        changed = replace_in_author_attributes(parts, docx_scope_parts(names, DocxScope::Comments), search.text,
                                               report) ||
                  changed;
    }
    if (changed) return {};
    // Reached when the passes above changed nothing. The paragraph pass reports no errors, so this
    // raw pass supplies the step's result: a late match counts as success, otherwise its error is
    // returned.
    return replace_in_parts(parts, selected, search.raw, report);
}

Status apply_pptx_replacement(PartMap& parts, const std::vector<std::string>& names, const ScopedPptxReplace& scoped,
                              PatchReport& report) {
    ReplacementSearches search(scoped.replace);
    const PptxScope scope = scoped.scope;
    if (scope == PptxScope::MetadataCoreTitle) return replace_in_part(parts, kCore, search.raw, report);
    const bool all = scope == PptxScope::AllText;
    // Comment authors take the raw and attribute route whatever `preserve_formatting` says;
    // AllText takes it only when formatting need not be kept.
    if (all || scope == PptxScope::CommentAuthors) {
        if (!scoped.replace.preserve_formatting || scope == PptxScope::CommentAuthors)
            return replace_in_parts_and_authors(parts, pptx_scope_parts(names, scope), search, report);
    }
    if (!scoped.replace.preserve_formatting) {
        return replace_in_parts(parts, pptx_scope_parts(names, scope), search.raw, report);
    }
    // Stays false for the single metadata scopes, since none of the blocks below handles them.
    // They fall through to the raw replacement at the end.
    bool changed = false;
    // Both slide scopes run over the SlideBody parts here. As in the word-processing engine, the
    // call comes before `|| changed` so that an earlier hit does not skip it.
    if (all || scope == PptxScope::SlideTitles || scope == PptxScope::SlideBody) {
        changed = replace_in_paragraphs(parts, pptx_scope_parts(names, PptxScope::SlideBody), kPptxParagraph,
                                        kPptxText, search.text, report) ||
                  changed;
    }
    if (all || scope == PptxScope::Notes) {
        changed = replace_in_paragraphs(parts, pptx_scope_parts(names, PptxScope::Notes), kPptxParagraph, kPptxText,
                                        search.text, report) ||
                  changed;
    }
    // Comments have their own block and text patterns, as their text is not searched through the
    // slide paragraph elements.
    if (all || scope == PptxScope::Comments) {
        changed = replace_in_paragraphs(parts, pptx_scope_parts(names, PptxScope::Comments), kPptxComment,
                                        kPptxCommentText, search.text, report) ||
                  changed;
    }
    // Author names may sit in element text or in attributes, so both forms are tried. Metadata has
    // no paragraph pass and is replaced raw.
    if (all) {
        changed = optional_raw_pass(parts, pptx_scope_parts(names, PptxScope::CommentAuthors), search.raw, report) ||
                  changed;
        changed = replace_in_author_attributes(parts, pptx_scope_parts(names, PptxScope::CommentAuthors),
                                               search.text, report) ||
                  changed;
        changed = optional_raw_pass(parts, pptx_scope_parts(names, PptxScope::MetadataAll), search.raw, report) ||
                  changed;
    }
    if (changed) return {};
    // Uses the parts of the requested scope itself and decides between success and the error to
    // report.
    return replace_in_parts(parts, pptx_scope_parts(names, scope), search.raw, report);
}

std::expected<PatchOutput, PatchError> finish(PartMap& parts, const std::optional<std::string>& title,
                                              PatchReport& report) {
    // The title comes after the replacements, so a title set by the patch takes the place of
    // whatever a core title replacement produced. It also has to precede building the output,
    // which copies the report with its final counts.
    if (auto written = write_core_title(parts, title, report); !written) return std::unexpected(written.error());
    auto content = write_parts(parts);
    if (!content) return std::unexpected(content.error());
    return PatchOutput{std::move(*content), report};
}

std::expected<PatchOutput, PatchError> patch_docx_within_limits(Bytes package, const DocxPatch& patch) {
    auto parts = load_parts(package);
    if (!parts) return std::unexpected(parts.error());
    // Taken once for the whole patch. The replacements change parts in place and neither add nor
    // remove one, so the list stays correct through the loop.
    const std::vector<std::string> names = part_names(*parts);
    PatchReport report;
    SearchBudget budget(*parts);
    std::vector<std::vector<std::string>> planned;
    if (patch.replace_body_title) planned.push_back({kDocument});
    for (const ScopedDocxReplace& scoped : patch.scoped_replacements)
        planned.push_back(docx_searched_parts(names, scoped.scope));
    // Must run before the first edit, while the sizes are still those of the loaded package.
    if (auto fits = budget.check_planned(planned); !fits) return std::unexpected(fits.error());
    if (patch.replace_body_title) {
        // Charged just before its pass, so growth from earlier edits counts: a part doubled by one
        // step costs twice as much in the next.
        if (auto charged = budget.charge({kDocument}); !charged) return std::unexpected(charged.error());
        // The searches refer to the patch record and to a member of this object, so it is built
        // where it is used and not copied.
        ReplacementSearches search(*patch.replace_body_title);
        if (auto done = replace_in_part(*parts, kDocument, search.raw, report); !done)
            return std::unexpected(done.error());
    }
    for (const ScopedDocxReplace& scoped : patch.scoped_replacements) {
        if (auto charged = budget.charge(docx_searched_parts(names, scoped.scope)); !charged)
            return std::unexpected(charged.error());
        // A step that changes nothing is an error and ends the patch without output, so one
        // unmatched replacement discards the steps before it.
        if (auto done = apply_docx_replacement(*parts, names, scoped, report); !done)
            return std::unexpected(done.error());
    }
    return finish(*parts, patch.set_core_title, report);
}

// Follows the same order as the word-processing engine, without a body title step: load, plan,
// then charge and apply step by step, then title and rewrite.
std::expected<PatchOutput, PatchError> patch_pptx_within_limits(Bytes package, const PptxPatch& patch) {
    auto parts = load_parts(package);
    if (!parts) return std::unexpected(parts.error());
    const std::vector<std::string> names = part_names(*parts);
    PatchReport report;
    SearchBudget budget(*parts);
    std::vector<std::vector<std::string>> planned;
    for (const ScopedPptxReplace& scoped : patch.scoped_replacements)
        planned.push_back(pptx_searched_parts(names, scoped.scope));
    if (auto fits = budget.check_planned(planned); !fits) return std::unexpected(fits.error());
    for (const ScopedPptxReplace& scoped : patch.scoped_replacements) {
        if (auto charged = budget.charge(pptx_searched_parts(names, scoped.scope)); !charged)
            return std::unexpected(charged.error());
        if (auto done = apply_pptx_replacement(*parts, names, scoped, report); !done)
            return std::unexpected(done.error());
    }
    return finish(*parts, patch.set_core_title, report);
}

std::expected<ByteBuffer, PatchError> apply_ooxml_patch_within_limits(Bytes package,
                                                                     const OoxmlPatchRequest& request) {
    auto parts = load_parts(package);
    if (!parts) return std::unexpected(parts.error());
    PatchReport report;
    SearchBudget budget(*parts);
    std::vector<std::vector<std::string>> planned;
    // Edits name their part directly, with no scope to resolve. A name the package lacks adds
    // nothing to the plan and becomes MissingPart when its edit runs.
    for (const OoxmlTextEdit& edit : request.edits) planned.push_back({edit.part});
    if (auto fits = budget.check_planned(planned); !fits) return std::unexpected(fits.error());
    for (const OoxmlTextEdit& edit : request.edits) {
        if (auto charged = budget.charge({edit.part}); !charged) return std::unexpected(charged.error());
        // Raw edits stay raw: `to` is written as given, markup included.
        TextReplace replace{edit.from, edit.to, ReplaceMode::First, MatchPolicy::Exact, false};
        // Built without the character data restriction, so `from` may match tags and attributes as
        // well. The search refers to `replace`, which lives until the end of this iteration.
        if (auto done = replace_in_part(*parts, edit.part, TextSearch(replace), report); !done)
            return std::unexpected(done.error());
    }
    if (auto written = write_core_title(*parts, request.core_title, report); !written)
        return std::unexpected(written.error());
    // Returns the bytes alone; the report was needed just for the calls above.
    return write_parts(*parts);
}

}  // namespace

// The part map lives inside the wrapped call, so when a write passes a limit the half-edited
// package is discarded and the caller gets the error alone.
std::expected<PatchOutput, PatchError> patch_docx(Bytes package, const DocxPatch& patch) {
    return with_write_limits<std::expected<PatchOutput, PatchError>>(
        [&] { return patch_docx_within_limits(package, patch); });
}

std::expected<PatchOutput, PatchError> patch_pptx(Bytes package, const PptxPatch& patch) {
    return with_write_limits<std::expected<PatchOutput, PatchError>>(
        [&] { return patch_pptx_within_limits(package, patch); });
}

// The same guard as the other entries, needed here because a raw edit can also grow a part past
// its limit.
std::expected<ByteBuffer, PatchError> apply_ooxml_patch(Bytes package, const OoxmlPatchRequest& request) {
    return with_write_limits<std::expected<ByteBuffer, PatchError>>(
        [&] { return apply_ooxml_patch_within_limits(package, request); });
}

}  // namespace quorvane::patch

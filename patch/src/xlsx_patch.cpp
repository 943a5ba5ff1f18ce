// The spreadsheet engine: sheet renames first, then the scoped replacements
// (text elements of shared strings and inline strings replaced one by one,
// or with formatting kept across the runs of each string), then the title.
#include "patch/attribute_replace.hpp"
#include "patch/element_scan.hpp"
#include "patch/engines.hpp"
#include "patch/package.hpp"
#include "patch/paragraph_replace.hpp"
#include "patch/sheet_rename.hpp"
#include "patch/write_limits.hpp"
#include "patch/xml_text.hpp"

namespace quorvane::patch {

namespace {

using Status = std::expected<void, PatchError>;
using Names = std::vector<std::string>;

const std::string kSharedStrings = "xl/sharedStrings.xml";
const std::string kWorkbook = "xl/workbook.xml";
const std::string kCore = "docProps/core.xml";
// The two pattern lists only name the searched places in text-not-found errors. Parts are selected
// by worksheet_part_names and xlsx_scope_parts, so a change of selection there needs a matching
// change here.
const std::string kCellTextParts = "xl/sharedStrings.xml,xl/worksheets/*.xml";
const std::string kAllTextParts =
    "xl/sharedStrings.xml,xl/worksheets/*.xml,xl/comments*.xml,xl/threadedComments/*.xml,xl/persons/*.xml,"
    "docProps/*.xml";


// Replaces in every text element of one part on its own; elements that do
// not change keep their bytes. The total of replacements made.
std::size_t replace_text_elements(const std::string& text, const TextSearch& search, std::string& out) {
    std::size_t total = 0;
    // End of the source text already accounted for in out. In "<t>ab</t><t>cd</t>" with cd
    // replaced by x, the first element leaves it at 0; the second appends bytes 0 to 11, then x,
    // and sets it to 14, where the tail copy starts.
    std::size_t copied = 0;
    std::size_t pos = 0;
    while (auto element = find_element(text, pos, kXlsxText)) {
        // Moves on before any of the skips below, so an element left alone is not found again.
        pos = element->end;
        std::string_view inner = std::string_view(text).substr(element->inner_start, element->inner_end - element->inner_start);
        auto decoded = decode_element_text(inner);
        // Content with a child tag, a comment or an unclosed CDATA section does not decode, and
        // the element stays as written.
        if (!decoded) continue;
        auto replaced = apply_text_replace(*decoded, search);
        if (!replaced || replaced->count == 0) continue;
        out.append(text, copied, element->inner_start - copied);
        // The new text is escaped as plain character data, so a changed element loses its CDATA
        // wrapper: "<![CDATA[a&b]]>" with b replaced by c becomes "a&amp;c".
        out += escape_xml(replaced->text);
        // Tested after each changed element, so output that grows too fast is stopped while it is
        // being built.
        check_part_growth(out.size());
        copied = element->inner_end;
        total += replaced->count;
    }
    // Without a match out stays empty, not a copy of the input, so the caller must test the total
    // before storing it.
    if (total > 0) out.append(text, copied);
    return total;
}

// The element pass over one present part; true when it was stored.
bool replace_text_elements_in_part(PartMap& parts, std::vector<std::uint8_t>& part, const TextSearch& search,
                                   PatchReport& report) {
    std::string out;
    // The edit works on the result of utf8_lossy, and that is what a changed part is stored from.
    // A part without a match returns before the store and keeps its original bytes.
    std::size_t total = replace_text_elements(utf8_lossy(as_text(part)), search, out);
    if (total == 0) return false;
    store_text(parts, part, out);
    report.parts_modified += 1;
    report.replacements_applied += total;
    return true;
}

Status replace_in_shared_strings(PartMap& parts, const TextSearch& search, PatchReport& report) {
    // Counted before the lookup, so a missing part still shows up as scanned.
    report.parts_scanned += 1;
    auto found = parts.find(kSharedStrings);
    if (found == parts.end()) return std::unexpected(PatchError::missing_part(kSharedStrings));
    if (replace_text_elements_in_part(parts, found->second, search, report)) return {};
    return std::unexpected(PatchError::text_not_found(kSharedStrings, search.replace().from));
}

// Lists the parts for an error message: two names a and b give "a,b", and an empty list gives an
// empty string.
std::string joined(const Names& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + names[i];
    return text;
}

Status replace_in_inline_strings(PartMap& parts, const Names& worksheets, const TextSearch& search,
                                 PatchReport& report) {
    bool stored = false;
    for (const std::string& name : worksheets) {
        report.parts_scanned += 1;
        auto found = parts.find(name);
        if (found == parts.end()) continue;
        // The call stands left of the || so that it runs for every worksheet; the other way round,
        // the first hit would end the replacing.
        stored = replace_text_elements_in_part(parts, found->second, search, report) || stored;
    }
    if (stored) return {};
    return std::unexpected(PatchError::text_not_found(joined(worksheets), search.replace().from));
}

Status replace_cell_text(PartMap& parts, const Names& names, const TextSearch& search, PatchReport& report) {
    // The error is dropped here: a workbook without shared strings may hold its text inline, so a
    // missing part counts the same as no match. Success needs a hit in only one of the two places.
    bool shared = replace_in_shared_strings(parts, search, report).has_value();
    Names worksheets = worksheet_part_names(names);
    if (!worksheets.empty() && replace_in_inline_strings(parts, worksheets, search, report)) return {};
    if (shared) return {};
    return std::unexpected(PatchError::text_not_found(kCellTextParts, search.replace().from));
}

// Sheet names changed by the replacement are checked like the new names of
// renames; formulas keep the old names (renames with references updated are
// what rename_sheets is for).
Status replace_sheet_names(PartMap& parts, const TextSearch& search, PatchReport& report) {
    // A count of 0 with an empty name marks a sheet that the search does not touch.
    auto new_name = [&](std::string_view name) {
        auto replaced = apply_text_replace(std::string(name), search);
        if (!replaced || replaced->count == 0) return NewSheetName{{}, 0};
        return NewSheetName{std::move(replaced->text), replaced->count};
    };
    return rename_sheets_in_workbook(parts, new_name, false, report, search.replace().from);
}

Names comment_parts(const Names& names, bool threaded) {
    Names selected;
    for (const std::string& name : xlsx_scope_parts(names, XlsxScope::Comments)) {
        // One comparison serves both directions: true keeps only names under xl/threadedComments/,
        // false keeps only the others, such as xl/comments1.xml. The two lists never overlap, so
        // passes C and D do not visit the same part.
        if (name.starts_with("xl/threadedComments/") == threaded) selected.push_back(name);
    }
    return selected;
}

// The formatting-keeping passes over shared strings (A), inline strings (B),
// legacy comments (C) and threaded comments (D).
bool pass_a(PartMap& parts, const TextSearch& search, PatchReport& report) {
    return replace_in_paragraphs(parts, {kSharedStrings}, kXlsxSharedString, kXlsxText, search, report);
}
bool pass_b(PartMap& parts, const Names& names, const TextSearch& search, PatchReport& report) {
    return replace_in_paragraphs(parts, worksheet_part_names(names), kXlsxInlineString, kXlsxText, search, report);
}
bool pass_c(PartMap& parts, const Names& names, const TextSearch& search, PatchReport& report) {
    return replace_in_paragraphs(parts, comment_parts(names, false), kXlsxComment, kXlsxText, search, report);
}
// Threaded comments have a text element of their own, while the other three passes look for
// kXlsxText.
bool pass_d(PartMap& parts, const Names& names, const TextSearch& search, PatchReport& report) {
    return replace_in_paragraphs(parts, comment_parts(names, true), kXlsxThreadedComment, kXlsxThreadedCommentText,
                                 search, report);
}

// The part name is left empty because the caller may have tried several passes over different
// parts.
Status none_changed(const TextSearch& search) {
    return std::unexpected(PatchError::text_not_found("", search.replace().from));
}

// A raw pass over a non-empty list whose failure is dropped.
bool optional_raw_pass(PartMap& parts, const Names& list, const TextSearch& search, PatchReport& report) {
    return !list.empty() && replace_in_parts(parts, list, search, report).has_value();
}

// Runs every pass whatever the earlier ones found and fails only when none changed anything. The
// element and attribute passes take s.text, while the passes over whole parts take s.raw.
Status all_text_raw(PartMap& parts, const Names& names, const ReplacementSearches& s, PatchReport& report) {
    bool changed = replace_cell_text(parts, names, s.text, report).has_value();
    for (XlsxScope scope : {XlsxScope::Comments, XlsxScope::CommentAuthors, XlsxScope::MetadataAll}) {
        changed = optional_raw_pass(parts, xlsx_scope_parts(names, scope), s.raw, report) || changed;
    }
    changed = replace_in_author_attributes(parts, xlsx_scope_parts(names, XlsxScope::CommentAuthors), s.text, report) ||
              changed;
    if (changed) return {};
    return std::unexpected(PatchError::text_not_found(kAllTextParts, s.text.replace().from));
}

Status all_text_keeping_formatting(PartMap& parts, const Names& names, const ReplacementSearches& s, PatchReport& report) {
    bool changed = pass_a(parts, s.text, report);
    changed = pass_b(parts, names, s.text, report) || changed;
    changed = pass_c(parts, names, s.text, report) || changed;
    changed = pass_d(parts, names, s.text, report) || changed;
    // Comments is not in this list, unlike in all_text_raw, because passes C and D have handled
    // those parts. A further pass could match its own output: a replaced by ab would turn "a" into
    // "ab" and then "abb".
    for (XlsxScope scope : {XlsxScope::CommentAuthors, XlsxScope::MetadataAll}) {
        changed = optional_raw_pass(parts, xlsx_scope_parts(names, scope), s.raw, report) || changed;
    }
    changed = replace_in_author_attributes(parts, xlsx_scope_parts(names, XlsxScope::CommentAuthors), s.text, report) ||
              changed;
    return changed ? Status{} : none_changed(s.text);
}

Status apply_xlsx_replacement(PartMap& parts, const Names& names, const ScopedXlsxReplace& scoped,
                              PatchReport& report) {
    ReplacementSearches s(scoped.replace);
    const bool keep = scoped.replace.preserve_formatting;
    switch (scoped.scope) {
        case XlsxScope::SheetNames: return replace_sheet_names(parts, s.text, report);
        // Headers shares the CellText path, so its matches are not limited to particular rows.
        case XlsxScope::Headers:
        case XlsxScope::CellText: {
            if (!keep) return replace_cell_text(parts, names, s.text, report);
            bool changed = pass_a(parts, s.text, report);
            changed = pass_b(parts, names, s.text, report) || changed;
            return changed ? Status{} : none_changed(s.text);
        }
        case XlsxScope::SharedStrings:
            if (!keep) return replace_in_shared_strings(parts, s.text, report);
            return pass_a(parts, s.text, report) ? Status{} : none_changed(s.text);
        case XlsxScope::InlineStrings:
            if (!keep) return replace_in_inline_strings(parts, worksheet_part_names(names), s.text, report);
            return pass_b(parts, names, s.text, report) ? Status{} : none_changed(s.text);
        case XlsxScope::Comments:
            // When neither formatting pass changes anything, control falls through to the raw
            // pass, whose result then decides. After a change it must return here, or the raw pass
            // would run over text already replaced.
            if (keep) {
                bool changed = pass_c(parts, names, s.text, report);
                changed = pass_d(parts, names, s.text, report) || changed;
                if (changed) return {};
            }
            return replace_in_parts(parts, xlsx_scope_parts(names, XlsxScope::Comments), s.raw, report);
        case XlsxScope::MetadataCoreTitle: return replace_in_part(parts, kCore, s.raw, report);
        case XlsxScope::AllText:
            return keep ? all_text_keeping_formatting(parts, names, s, report) : all_text_raw(parts, names, s, report);
        case XlsxScope::CommentAuthors: {
            const Names authors = xlsx_scope_parts(names, XlsxScope::CommentAuthors);
            const bool changed = replace_in_author_attributes(parts, authors, s.text, report);
            auto raw = replace_in_parts(parts, authors, s.raw, report);
            // An author may be matched by either pass, so a raw failure is dropped once an
            // attribute has changed. In all other cases the raw result stands.
            if (!raw && changed) return {};
            return raw;
        }
        // These scopes differ only in the parts they select, so they leave the switch for the
        // shared raw pass below. With no default label, a compiler that warns about switches can
        // point out a scope added later.
        case XlsxScope::MetadataCore:
        case XlsxScope::MetadataApp:
        case XlsxScope::MetadataCustom:
        case XlsxScope::MetadataAll: break;
    }
    return replace_in_parts(parts, xlsx_scope_parts(names, scoped.scope), s.raw, report);
}

}  // namespace

namespace {

// Edits happen in the local part map and the package is written only at the end, so a failing step
// returns its error and no partly patched output.
std::expected<PatchOutput, PatchError> patch_xlsx_within_limits(Bytes package, const XlsxPatch& patch) {
    auto parts = load_parts(package);
    if (!parts) return std::unexpected(parts.error());
    // Taken once, before any edit; all scoped replacements choose their parts from this list, so a
    // step that added or removed parts would leave it stale.
    const Names names = part_names(*parts);
    PatchReport report;
    // Runs in list order on the same map, so later renames and the SheetNames scope work on the
    // workbook as already renamed.
    for (const XlsxSheetRename& rename : patch.rename_sheets) {
        if (auto done = rename_sheet(*parts, rename, report); !done) return std::unexpected(done.error());
    }
    for (const ScopedXlsxReplace& scoped : patch.scoped_replacements) {
        // Text not found is an error too, so one replacement without a match fails the whole
        // patch, even after others succeeded.
        if (auto done = apply_xlsx_replacement(*parts, names, scoped, report); !done)
            return std::unexpected(done.error());
    }
    // Comes after the replacements so that a metadata replacement cannot alter the title set here.
    if (auto written = write_core_title(*parts, patch.set_core_title, report); !written)
        return std::unexpected(written.error());
    auto content = write_parts(*parts);
    if (!content) return std::unexpected(content.error());
    return PatchOutput{std::move(*content), report};
}

}  // namespace

std::expected<PatchOutput, PatchError> patch_xlsx(Bytes package, const XlsxPatch& patch) {
    // The limit checks throw from deep inside passes that return only counts or flags. The whole
    // patch, loading and writing included, therefore runs inside this wrapper, and its template
    // argument is the same result type that ordinary failures use.
    return with_write_limits<std::expected<PatchOutput, PatchError>>(
        [&] { return patch_xlsx_within_limits(package, patch); });
}

}  // namespace quorvane::patch

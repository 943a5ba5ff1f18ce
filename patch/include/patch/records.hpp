/*
 * Carries a patch from the JSON reader to the engines. The word-processing and presentation
 * engines walk `scoped_replacements` front to back, and a later step searches the text that
 * earlier steps left behind, so the order of the list is part of the patch. `set_core_title` is
 * handed over after those steps.
 */
#pragma once
// The patch records read from a patch JSON text. Plain values: they own their
// texts and lists, are built by one reading and only read afterwards (batch
// workers share one record).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::patch {

enum class ReplaceMode : std::uint8_t { First, All };

enum class MatchPolicy : std::uint8_t { Exact, CaseInsensitive, WholeWord, WholeWordCaseInsensitive };

enum class DocxScope : std::uint8_t {
    Body, Headers, Footers, Comments, Footnotes, Endnotes, MetadataCoreTitle, MetadataCore,
    MetadataApp, MetadataCustom, MetadataAll, AllText,
};

enum class PptxScope : std::uint8_t {
    SlideTitles, SlideBody, Notes, Comments, CommentAuthors, MetadataCoreTitle, MetadataCore,
    MetadataApp, MetadataCustom, MetadataAll, AllText,
};

enum class XlsxScope : std::uint8_t {
    SheetNames, Headers, CellText, SharedStrings, InlineStrings, Comments, CommentAuthors,
    MetadataCoreTitle, MetadataCore, MetadataApp, MetadataCustom, MetadataAll, AllText,
};

// A search keeps a reference to this record instead of a copy, so the record must outlive it. The
// raw edit path fills the fields by position, so reordering them changes what that path does.
struct TextReplace {
    std::string from;
    std::string to;
    ReplaceMode mode = ReplaceMode::All;
    MatchPolicy match_policy = MatchPolicy::Exact;
    bool preserve_formatting = false;
};

template <class Scope>
struct ScopedReplace {
    // Value-initialised, so an unset scope is the enumerator with value 0: Body, SlideTitles or
    // SheetNames.
    Scope scope{};
    TextReplace replace;
};

using ScopedDocxReplace = ScopedReplace<DocxScope>;
using ScopedPptxReplace = ScopedReplace<PptxScope>;
using ScopedXlsxReplace = ScopedReplace<XlsxScope>;

struct XlsxSheetRename {
    std::string from;
    std::string to;
    bool update_references = true;
};

struct DocxPatch {
    std::optional<std::string> set_core_title;
    std::optional<TextReplace> replace_body_title;
    std::vector<ScopedDocxReplace> scoped_replacements;
};

struct PptxPatch {
    std::optional<std::string> set_core_title;
    std::vector<ScopedPptxReplace> scoped_replacements;
};

struct XlsxPatch {
    std::optional<std::string> set_core_title;
    std::vector<XlsxSheetRename> rename_sheets;
    std::vector<ScopedXlsxReplace> scoped_replacements;
};

// Applied as an exact search for the first match in the part, with `to` written unescaped.
struct OoxmlTextEdit {
    std::string part;
    std::string from;
    std::string to;
};

struct OoxmlPatchRequest {
    std::vector<OoxmlTextEdit> edits;
    std::optional<std::string> core_title;
};

}  // namespace quorvane::patch

// Which parts each scope selects. Selections are gathered in an ordered set,
// so they come out ascending and without duplicates.
#include <set>

#include "patch/engines.hpp"
#include "patch/package.hpp"

namespace quorvane::patch {

namespace {

// The list of names is held by reference, so it must outlive the Selection; chosen names are
// copied into the set. Overlapping rules may add the same name twice, and the set keeps one.
struct Selection {
    const std::vector<std::string>& names;
    std::set<std::string> chosen;

    // A name that is absent adds nothing and raises no error, so a scope whose part is not in the
    // package ends as an empty list.
    void exact(std::string_view name) {
        for (const std::string& candidate : names) {
            if (candidate == name) chosen.insert(candidate);
        }
    }
    // The prefix is tied to the start of the full path. "ppt/slides/slide" takes
    // "ppt/slides/slide1.xml" but not "ppt/slides/_rels/slide1.xml.rels", where "_rels" follows
    // the folder.
    void xml_with_prefix(std::string_view prefix) {
        for (const std::string& candidate : names) {
            if (candidate.starts_with(prefix) && has_xml_extension(candidate)) chosen.insert(candidate);
        }
    }
    void metadata_all() {
        exact("docProps/app.xml");
        exact("docProps/core.xml");
        exact("docProps/custom.xml");
    }
    std::vector<std::string> list() const { return {chosen.begin(), chosen.end()}; }
};

void select_docx(Selection& s, DocxScope scope) {
    switch (scope) {
        case DocxScope::Body: s.exact("word/document.xml"); break;
        case DocxScope::Headers: s.xml_with_prefix("word/header"); break;
        case DocxScope::Footers: s.xml_with_prefix("word/footer"); break;
        case DocxScope::Comments: s.exact("word/comments.xml"); break;
        case DocxScope::Footnotes: s.exact("word/footnotes.xml"); break;
        case DocxScope::Endnotes: s.exact("word/endnotes.xml"); break;
        // The title scope falls through to the whole core part. The choice here is by part, so
        // narrowing to the title cannot be left to this function.
        case DocxScope::MetadataCoreTitle:
        case DocxScope::MetadataCore: s.exact("docProps/core.xml"); break;
        case DocxScope::MetadataApp: s.exact("docProps/app.xml"); break;
        case DocxScope::MetadataCustom: s.exact("docProps/custom.xml"); break;
        case DocxScope::MetadataAll: s.metadata_all(); break;
        case DocxScope::AllText:
            // Calls itself once for each listed scope. AllText must stay out of this list, or the
            // recursion would not end, and a new text scope has to be added here by hand.
            for (DocxScope part : {DocxScope::Body, DocxScope::Headers, DocxScope::Footers, DocxScope::Comments,
                                   DocxScope::Footnotes, DocxScope::Endnotes, DocxScope::MetadataAll}) {
                select_docx(s, part);
            }
            break;
    }
}

void select_pptx(Selection& s, PptxScope scope) {
    switch (scope) {
        // Titles and body live in the same slide parts, so both scopes give the same list, and
        // AllText below names just SlideBody.
        case PptxScope::SlideTitles:
        case PptxScope::SlideBody: s.xml_with_prefix("ppt/slides/slide"); break;
        case PptxScope::Notes: s.xml_with_prefix("ppt/notesSlides/notesSlide"); break;
        case PptxScope::Comments: s.xml_with_prefix("ppt/comments/comment"); break;
        case PptxScope::CommentAuthors: s.exact("ppt/commentAuthors.xml"); break;
        case PptxScope::MetadataCoreTitle:
        case PptxScope::MetadataCore: s.exact("docProps/core.xml"); break;
        case PptxScope::MetadataApp: s.exact("docProps/app.xml"); break;
        case PptxScope::MetadataCustom: s.exact("docProps/custom.xml"); break;
        case PptxScope::MetadataAll: s.metadata_all(); break;
        case PptxScope::AllText:
            for (PptxScope part : {PptxScope::SlideBody, PptxScope::Notes, PptxScope::Comments,
                                   PptxScope::CommentAuthors, PptxScope::MetadataAll}) {
                select_pptx(s, part);
            }
            break;
    }
}

void select_xlsx(Selection& s, XlsxScope scope) {
    switch (scope) {
        case XlsxScope::Comments:
            // Without a closing slash this prefix takes both "xl/comments1.xml" and
            // "xl/comments/comment1.xml"; the threaded prefix below is a separate folder that it
            // would not reach.
            s.xml_with_prefix("xl/comments");
            s.xml_with_prefix("xl/threadedComments/");
            break;
        case XlsxScope::CommentAuthors: s.xml_with_prefix("xl/persons/"); break;
        case XlsxScope::MetadataCoreTitle:
        case XlsxScope::MetadataCore: s.exact("docProps/core.xml"); break;
        case XlsxScope::MetadataApp: s.exact("docProps/app.xml"); break;
        case XlsxScope::MetadataCustom: s.exact("docProps/custom.xml"); break;
        case XlsxScope::MetadataAll: s.metadata_all(); break;
        // Scopes without a case here select no parts, and the caller gets an empty list.
        default: break;
    }
}

}  // namespace

std::vector<std::string> docx_scope_parts(const std::vector<std::string>& names, DocxScope scope) {
    // The selection starts empty and borrows the caller's names for this call; list() returns
    // copies, so the result does not depend on them.
    Selection s{names, {}};
    select_docx(s, scope);
    return s.list();
}

std::vector<std::string> pptx_scope_parts(const std::vector<std::string>& names, PptxScope scope) {
    Selection s{names, {}};
    select_pptx(s, scope);
    return s.list();
}

std::vector<std::string> xlsx_scope_parts(const std::vector<std::string>& names, XlsxScope scope) {
    Selection s{names, {}};
    select_xlsx(s, scope);
    return s.list();
}

}  // namespace quorvane::patch

// The DOCX reader: every story part that exists becomes one section.
#include "docx/docx_reader.hpp"

#include "core/ir_json.hpp"
#include "core/xml.hpp"
#include "extract/docx_parts.hpp"

namespace quorvane {
namespace docx {
namespace {

// Reads, walks and appends one story part; a missing part adds nothing.
std::expected<void, PackageError> add_story_section(Package& package, std::string_view part_name,
                                                     std::string section_name, const CommentMap& comments,
                                                     CopyBudget& budget, DocumentIr& document) {
    auto text = read_part_text(package, part_name);
    if (!text) return std::unexpected(as_document_error(std::move(text.error())));
    if (!*text) return {};
    // Relationship ids count only within their own part, so the targets are read anew for each
    // one.
    auto targets = read_part_relationships(package, part_name);
    if (!targets) return std::unexpected(std::move(targets.error()));
    auto content = parse_docx_body(**text, *targets, comments, budget);
    if (!content) return std::unexpected(std::move(content.error()));
    // Reached only when reading and walking have both succeeded, so a failed part leaves no
    // half-filled section.
    document.sections.push_back(
        Section{std::move(section_name), std::move(content->blocks), std::move(content->comments)});
    return {};
}

// Adds the matching parts in the order the listing gives them and stops at the first failure; no
// match is a success that adds nothing.
std::expected<void, PackageError> add_prefixed_sections(Package& package, std::string_view prefix,
                                                         const CommentMap& comments, CopyBudget& budget,
                                                         DocumentIr& document) {
    for (const std::string& name : list_parts_with_prefix(package, prefix)) {
        if (auto ok = add_story_section(package, name, part_base_name(name), comments, budget, document); !ok)
            return ok;
    }
    return {};
}

}  // namespace

// ZIP entry names are bytes: one that is not UTF-8 gives a section name with
// U+FFFD in place of each invalid sequence, so the name stays text.
std::string part_base_name(std::string_view part_name) {
    std::size_t slash = part_name.rfind('/');
    std::string_view base = slash == std::string_view::npos ? part_name : part_name.substr(slash + 1);
    // Only this exact ending is cut: a name ending in ".XML" keeps it, and a name without a slash
    // is used from its start.
    if (base.ends_with(".xml")) base.remove_suffix(4);
    return utf8_lossy(base);
}

}  // namespace docx

// Opens the archive and leaves the rest to the overload below, which works on a package that is
// already open.
std::expected<DocumentIr, PackageError> extract_docx(Bytes content) {
    auto package = open_package(content);
    if (!package) return std::unexpected(as_document_error(std::move(package.error())));
    return extract_docx(*package);
}

// Builds the document in a fixed order: comments first, because the walk of each section needs
// that map for its comment anchors, then body, headers, footers, footnotes and endnotes, and the
// properties last. A failure in one of these steps gives up the whole document instead of
// returning the sections read so far.
std::expected<DocumentIr, PackageError> extract_docx(Package& package) {
    using namespace docx;
    auto comments = read_comment_map(package);
    if (!comments) return std::unexpected(std::move(comments.error()));

    DocumentIr document;
    document.kind = DocumentKind::Docx;
    // One budget is passed by reference through all the sections, so they share a single allowance
    // instead of getting a new one each.
    CopyBudget budget;
    auto ok = add_story_section(package, "word/document.xml", "body", *comments, budget, document);
    // Each step runs only while `ok` holds success, so the first error is the one returned and
    // later parts are not read.
    if (ok) ok = add_prefixed_sections(package, "word/header", *comments, budget, document);
    if (ok) ok = add_prefixed_sections(package, "word/footer", *comments, budget, document);
    if (ok) ok = add_story_section(package, "word/footnotes.xml", "footnotes", *comments, budget, document);
    if (ok) ok = add_story_section(package, "word/endnotes.xml", "endnotes", *comments, budget, document);
    if (!ok) return std::unexpected(std::move(ok.error()));

    auto properties = read_docx_properties(package);
    if (!properties) return std::unexpected(std::move(properties.error()));
    document.properties = std::move(*properties);
    return document;
}

std::expected<std::string, PackageError> docx_to_ir_json(Bytes content) {
    auto document = extract_docx(content);
    if (!document) return std::unexpected(std::move(document.error()));
    return ir_to_json(*document);
}

}  // namespace quorvane

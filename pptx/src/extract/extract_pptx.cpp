// The PPTX reader: the slide list in presentation order, each slide's text,
// notes and comments, and the document properties.
#include "pptx/pptx_reader.hpp"

#include "core/ir_json.hpp"
#include "core/property_parts.hpp"
#include "extract/pptx_parts.hpp"

namespace quorvane {
namespace pptx {
namespace {

constexpr std::string_view kPresentationPart = "ppt/presentation.xml";
constexpr std::string_view kRelationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The length test leaves no gap or overlap between prefix and kind, so the two matches together
// cover the whole string. For "comments", a type ending in "relationships/comments" passes, while
// one with a further path segment before "comments" has the right start and end but is too long.
bool has_type(const Relationship& relationship, std::string_view kind) {
    std::string_view type = relationship.type;
    return type.size() == kRelationshipTypes.size() + kind.size() && type.starts_with(kRelationshipTypes) &&
           type.ends_with(kind);
}

// The result points into the caller's vector, so it is good only while that vector lives
// unchanged. When several relationships share a type, the first wins and the rest are ignored.
const Relationship* first_of_type(const std::vector<Relationship>& relationships, std::string_view kind) {
    for (const Relationship& relationship : relationships)
        if (has_type(relationship, kind)) return &relationship;
    return nullptr;
}

// Turns a failed package-layer result into this reader's error. The error is moved out even when a
// named variable is passed, so callers return at once and do not look at that result again.
template <class T>
std::unexpected<PackageError> fail(T&& opc_result) {
    return std::unexpected(as_document_error(std::move(opc_result.error())));
}

// A part that must exist: missing is an error naming it.
std::expected<std::string, PackageError> read_required_part(Package& package, const std::string& name) {
    auto text = read_part_text(package, name);
    if (!text) return fail(text);
    // Two layers are tested: the outer result holds a failed read, the inner optional is empty
    // when the part is absent. Callers that tolerate an absent part use read_part_text directly.
    if (!*text) return std::unexpected(PackageError::missing_part(name));
    return std::move(**text);
}

// A part's text with its relationships and their targets.
struct LoadedPart {
    std::string text;
    std::vector<Relationship> relationships;
    TargetMap targets;
};

std::expected<LoadedPart, PackageError> load_part(Package& package, const std::string& name) {
    auto text = read_required_part(package, name);
    if (!text) return std::unexpected(std::move(text.error()));
    auto relationships = read_relationships(package, name);
    if (!relationships) return fail(relationships);
    // The map has to be built while the relationships are still in place, because the next
    // statement moves them into the result. The part's own name is passed as the base for its
    // targets.
    TargetMap targets = relationships_by_id(*relationships, name);
    return LoadedPart{std::move(*text), std::move(*relationships), std::move(targets)};
}

// Author names are optional: without the relationship, or without the part it points to, the map
// is simply empty. Only a failed read is an error.
std::expected<AuthorMap, PackageError> read_authors(Package& package, const std::vector<Relationship>& relationships) {
    const Relationship* authors = first_of_type(relationships, "commentAuthors");
    if (!authors) return AuthorMap{};
    auto text = read_part_text(package, resolve_target(kPresentationPart, *authors));
    if (!text) return fail(text);
    if (!*text) return AuthorMap{};
    return read_comment_authors(**text);
}

std::expected<std::optional<DocumentProperties>, PackageError> read_properties(Package& package) {
    auto properties = read_document_properties(package);
    if (!properties) return fail(properties);
    return std::move(*properties);
}

// The paragraphs of the slide's first notes slide; absent when it has none.
std::expected<std::optional<std::vector<Paragraph>>, PackageError> read_notes(
    Package& package, const std::string& slide_name, const std::vector<Relationship>& relationships,
    CopyBudget& budget) {
    const Relationship* notes = first_of_type(relationships, "notesSlide");
    if (!notes) return std::optional<std::vector<Paragraph>>();
    // Once the slide names a notes part, that part must exist; load_part reports its absence as an
    // error instead of treating the slide as having no notes.
    auto part = load_part(package, resolve_target(slide_name, *notes));
    if (!part) return std::unexpected(std::move(part.error()));
    // Notes are walked without looking for a title and without keeping tables, but they draw on
    // the same copy budget as the slide bodies.
    auto walked = walk_drawingml(part->text, part->targets, false, false, budget);
    if (!walked) return std::unexpected(std::move(walked.error()));
    std::vector<Paragraph> paragraphs;
    for (Block& block : walked->blocks)
        if (auto* paragraph = std::get_if<Paragraph>(&block)) paragraphs.push_back(std::move(*paragraph));
    // A notes slide that yields no paragraph is reported just like a slide without notes, so
    // callers never receive a present but empty list.
    if (paragraphs.empty()) return std::optional<std::vector<Paragraph>>();
    return std::optional<std::vector<Paragraph>>(std::move(paragraphs));
}

std::expected<std::vector<Comment>, PackageError> read_comments(Package& package, const std::string& slide_name,
                                                              const std::vector<Relationship>& relationships,
                                                              const AuthorMap& authors, CopyBudget& budget) {
    const Relationship* comments = first_of_type(relationships, "comments");
    if (!comments) return std::vector<Comment>();
    auto text = read_required_part(package, resolve_target(slide_name, *comments));
    if (!text) return std::unexpected(std::move(text.error()));
    // The comment parser has no error result and keeps what it read before a fault, so this flag
    // is the only sign that the budget ran out. It is tested before returning, or a cut-off list
    // would pass as complete.
    bool over_budget = false;
    std::vector<Comment> read = read_slide_comments(*text, authors, budget, over_budget);
    if (over_budget) return std::unexpected(PackageError::xml(CopyBudget::exceeded_message()));
    return read;
}

std::expected<Slide, PackageError> read_slide(Package& package, const SlideEntry& entry, const TargetMap& presentation,
                                            const AuthorMap& authors, CopyBudget& budget) {
    // The slide list gives only a relationship id; the presentation part's own relationships turn
    // it into a part name. An id without an entry fails the read and does not skip the slide.
    auto target = presentation.find(entry.rel_id);
    if (target == presentation.end())
        return std::unexpected(PackageError::missing_part("presentation rel for " + entry.rel_id));
    // This reference points into the presentation's target map, which stays unchanged while the
    // slide is read. The name is also the base for resolving the notes and comments targets.
    const std::string& slide_name = target->second;
    auto part = load_part(package, slide_name);
    if (!part) return std::unexpected(std::move(part.error()));
    auto walked = walk_drawingml(part->text, part->targets, true, true, budget);
    if (!walked) return std::unexpected(std::move(walked.error()));
    auto notes = read_notes(package, slide_name, part->relationships, budget);
    if (!notes) return std::unexpected(std::move(notes.error()));
    auto comments = read_comments(package, slide_name, part->relationships, authors, budget);
    if (!comments) return std::unexpected(std::move(comments.error()));
    // The number comes from the slide list, not from the count of slides read, so a filter asking
    // only for slide 3 yields a slide still numbered 3.
    return Slide{entry.number, std::move(walked->title), std::move(walked->blocks), std::move(*notes),
                 std::move(*comments)};
}

}  // namespace
}  // namespace pptx

// Opens the package for the length of the call and leaves the reading to the overload that takes
// an open one.
std::expected<DocumentIr, PackageError> extract_pptx(Bytes content, const std::optional<SlideFilter>& slide_filter) {
    using namespace pptx;
    auto package = open_package(content);
    if (!package) return fail(package);
    return extract_pptx(*package, slide_filter);
}

std::expected<DocumentIr, PackageError> extract_pptx(Package& package, const std::optional<SlideFilter>& slide_filter) {
    using namespace pptx;
    auto presentation = read_required_part(package, std::string(kPresentationPart));
    if (!presentation) return std::unexpected(std::move(presentation.error()));
    // With a filter of {2} and five listed slides, reading stops at the third `sldId` and gives
    // one entry. A filter that is present but empty matches no number, so the document has
    // properties and no slides.
    auto entries = read_slide_list(*presentation, slide_filter);
    if (!entries) return std::unexpected(std::move(entries.error()));
    auto relationships = read_relationships(package, kPresentationPart);
    if (!relationships) return fail(relationships);
    TargetMap slide_targets = relationships_by_id(*relationships, kPresentationPart);
    // Authors belong to the presentation, so they are read once and shared by the comments of each
    // slide.
    auto authors = read_authors(package, *relationships);
    if (!authors) return std::unexpected(std::move(authors.error()));
    auto properties = read_properties(package);
    if (!properties) return std::unexpected(std::move(properties.error()));

    DocumentIr document;
    document.kind = DocumentKind::Pptx;
    document.properties = std::move(*properties);
    // One budget serves the whole document. Declared inside the loop, it would start afresh for
    // each slide and no longer bound the total.
    CopyBudget budget;
    // Slides are appended in slide list order. The first one that fails ends the extraction, and
    // the slides already read are dropped with the document.
    for (const SlideEntry& entry : *entries) {
        auto slide = read_slide(package, entry, slide_targets, *authors, budget);
        if (!slide) return std::unexpected(std::move(slide.error()));
        document.slides.push_back(std::move(*slide));
    }
    return document;
}

// Passes no slide filter. JSON is built only after the entire extraction has succeeded, so an
// error never comes with partial output.
std::expected<std::string, PackageError> pptx_to_ir_json(Bytes content) {
    auto document = extract_pptx(content);
    if (!document) return std::unexpected(std::move(document.error()));
    return ir_to_json(*document);
}

}  // namespace quorvane

// The comments part: every comment's id, author and collected text.
#include "extract/docx_parts.hpp"
#include "core/unicode_text.hpp"

namespace quorvane::docx {
namespace {

// Reads the comments part in one pass over its XML events and builds the map that the story walks
// use to look up comments by id. One OpenComment is reused throughout: a start tag fills it, then
// text, CDATA, breaks, tabs and paragraph ends add to its text while an id is set, and the end tag
// stores the result. Content outside a comment is ignored.
constexpr std::string_view kCommentsPart = "word/comments.xml";

// The comment being collected; the walk is inside a comment while `id` is set.
struct OpenComment {
    std::optional<std::string> id;
    std::string author;
    std::string text;

    void start(const xml::Event& tag) {
        // A comment without an id leaves `id` unset, so its text is not collected and nothing is
        // stored for it; a missing author becomes an empty one.
        id = xml::attribute_by_local_name(tag, "id");
        author = xml::attribute_by_local_name(tag, "author").value_or(std::string());
        text.clear();
    }

    void finish_into(CommentMap& map, std::string_view collected) {
        if (!id) return;
        auto [key, comment] = make_docx_comment(*id, author, collected);
        // Of two comments with the same id the later one counts.
        map.insert_or_assign(std::move(key), std::move(comment));
        id.reset();
    }
};

void on_start(OpenComment& open, CommentMap& map, const xml::Event& tag) {
    std::string_view name = element_name(tag);
    if (name == "comment") {
        open.start(tag);
        if (tag.self_closing) open.finish_into(map, {});
        return;
    }
    if (!open.id) return;
    if (name == "br" || name == "cr") open.text += '\n';
    else if (name == "tab") open.text += '\t';
}

void on_end(OpenComment& open, CommentMap& map, const xml::Event& tag) {
    std::string_view name = element_name(tag);
    if (name == "comment") {
        std::string collected = std::move(open.text);
        open.text.clear();
        open.finish_into(map, collected);
    } else if (name == "p" && open.id) {
        // Text that already ends in a line break gets no second one: paragraphs "a" and "b" give
        // "a\nb\n", and an empty paragraph between them would add nothing.
        if (open.text.empty() || open.text.back() != '\n') open.text += '\n';
    }
}

}  // namespace

std::pair<std::string, Comment> make_docx_comment(std::string_view id, std::string_view author,
                                                  std::string_view text) {
    Comment comment;
    comment.id = "c";
    comment.id += id;
    comment.author = std::string(trim(author));
    // Trimming also drops the line break that the end of the last paragraph added.
    comment.text = std::string(trim(text));
    return {std::string(id), std::move(comment)};
}

std::expected<CommentMap, PackageError> read_comment_map(Package& package) {
    CommentMap map;
    auto part = read_part_text(package, kCommentsPart);
    if (!part) return std::unexpected(as_document_error(std::move(part.error())));
    // A package without a comments part is not an error: the map stays empty.
    if (!*part) return map;
    xml::Tokenizer tokens(**part);
    OpenComment open;
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(xml_error(event.error()));
        switch (event->kind) {
            case xml::EventKind::EndOfInput: return map;
            case xml::EventKind::StartTag: on_start(open, map, *event); break;
            case xml::EventKind::EndTag: on_end(open, map, *event); break;
            case xml::EventKind::Text:
                // Character data can hold references that must be resolved, and a failure there
                // ends the whole read; CDATA has none, so it is copied as it stands.
                if (open.id) {
                    if (auto ok = xml::append_unescaped(event->text, open.text); !ok)
                        return std::unexpected(xml_error(ok.error()));
                }
                break;
            case xml::EventKind::CData:
                if (open.id) open.text += event->text;
                break;
        }
    }
}

}  // namespace quorvane::docx

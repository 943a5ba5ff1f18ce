// Comment authors of the presentation and the comments of one slide. Both
// parts are read leniently: a fault ends the part and keeps what came before.
#include "extract/pptx_parts.hpp"
#include "core/unicode_text.hpp"

namespace quorvane::pptx {
namespace {

bool is_text_element(std::string_view name) { return name == "text" || name == "t"; }

// Gathers comments from tag and text events. The two flags say whether the walk is inside a
// comment and inside its text element. The author map, budget and flag are references, so they
// must outlive the collector.
struct CommentCollector {
    CommentCollector(const AuthorMap& a, CopyBudget& b, bool& over) : authors(a), budget(b), over_budget(over) {}

    const AuthorMap& authors;
    CopyBudget& budget;
    bool& over_budget;
    std::vector<Comment> comments;
    bool in_comment = false;
    bool in_comment_text = false;
    std::string text;
    std::optional<std::string> author_id;

    void append_comment() {
        Comment comment;
        comment.id = "c" + std::to_string(comments.size() + 1);
        if (author_id) {
            auto found = authors.find(*author_id);
            // An author id missing from the map stands in for the name. A comment without the
            // attribute keeps its default author.
            comment.author = found != authors.end() ? found->second : *author_id;
        }
        comment.text = std::string(trim(text));
        // Going over the budget only raises the flag; the comment is still added, and the caller
        // learns of it through `over_budget`.
        if (!budget.take(comment.author.size())) over_budget = true;
        comments.push_back(std::move(comment));
        author_id.reset();
    }

    void on_start(const xml::Event& tag) {
        std::string_view name = tag.local_name();
        if (name == "cm") {
            text.clear();
            // Assigned even when the attribute is absent, so an id cannot carry over from an
            // earlier comment.
            author_id = xml::attribute_by_local_name(tag, "authorId");
            if (tag.self_closing) append_comment();
            else in_comment = true;
        } else if (in_comment && is_text_element(name)) {
            // A self-closing element has no text to come, so the flag must not be left on for what
            // follows it.
            in_comment_text = !tag.self_closing;
        }
    }

    void on_end(const xml::Event& tag) {
        std::string_view name = tag.local_name();
        if (is_text_element(name)) {
            in_comment_text = false;
        } else if (name == "cm") {
            append_comment();
            in_comment = false;
        }
    }

    void on_text(std::string_view raw) {
        // Text between a comment's elements, such as indentation, is dropped here.
        if (!in_comment || !in_comment_text) return;
        // A piece whose references cannot be resolved is left out.
        std::string piece;
        if (xml::append_unescaped(raw, piece)) text += piece;
    }
};

}  // namespace

AuthorMap read_comment_authors(std::string_view part_text) {
    AuthorMap authors;
    xml::Tokenizer tokens(part_text, {.trim_text = true});
    for (;;) {
        auto event = tokens.next();
        if (!event || event->kind == xml::EventKind::EndOfInput) return authors;
        if (event->kind != xml::EventKind::StartTag || event->local_name() != "cmAuthor") continue;
        auto id = xml::attribute_by_local_name(*event, "id");
        if (!id) continue;
        // A repeated id takes the later name. An author without a name is stored with an empty
        // one, so comments by that id get an empty author and not the id.
        authors.insert_or_assign(std::move(*id),
                                 xml::attribute_by_local_name(*event, "name").value_or(std::string()));
    }
}

std::vector<Comment> read_slide_comments(std::string_view part_text, const AuthorMap& authors,
                                         CopyBudget& budget, bool& over_budget) {
    CommentCollector collector(authors, budget, over_budget);
    // Text is not trimmed piece by piece here, since spaces between two pieces of a comment belong
    // to it; append_comment trims the joined text once.
    xml::Tokenizer tokens(part_text);
    for (;;) {
        auto event = tokens.next();
        if (!event || event->kind == xml::EventKind::EndOfInput) break;
        switch (event->kind) {
            case xml::EventKind::StartTag: collector.on_start(*event); break;
            case xml::EventKind::EndTag: collector.on_end(*event); break;
            case xml::EventKind::Text: collector.on_text(event->text); break;
            case xml::EventKind::CData:
                // CDATA is taken literally: "&amp;" inside it stays five characters.
                if (collector.in_comment && collector.in_comment_text) collector.text += event->text;
                break;
            case xml::EventKind::EndOfInput: break;
        }
    }
    // A comment still open when the part ends or breaks off has not been appended and is left out.
    return std::move(collector.comments);
}

}  // namespace quorvane::pptx

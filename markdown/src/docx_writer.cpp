// The DOCX writer: one main document part, a comments part when the section
// has comments, and the main part's relationships (hyperlinks, comments).
#include "markdown/docx_writer.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>

#include "core/unicode_text.hpp"
#include "writer_common.hpp"

namespace quorvane {

using namespace writer;

namespace {

constexpr std::string_view kSeparatorParagraph =
    R"(<w:p><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="6" w:space="1" w:color="auto"/></w:pBdr></w:pPr></w:p>)";
constexpr std::string_view kEmptyCell = "<w:tc><w:p/></w:tc>";

// The section's comments as the body refers to them: each comment's numeric
// id, by its Markdown id, and whether a marker in the text has referenced it.
struct CommentAnchors {
    std::vector<std::string> numeric_ids;
    std::unordered_map<std::string_view, std::size_t> position_of;
    std::vector<bool> referenced;
};

// The body text and the main part's relationships as they are built.
struct BodyWriter {
    std::string out;
    std::vector<Relationship> relationships;
    std::uint64_t next_id = 1;
    CommentAnchors comments;

    std::string take_relationship_id() { return relationship_id(next_id++); }
};

void write_run(std::string& out, std::string_view text) {
    out += R"(<w:r><w:t xml:space="preserve">)";
    append_text(out, text);
    out += "</w:t></w:r>";
}

void write_link(BodyWriter& body, const Hyperlink& link) {
    std::string id = body.take_relationship_id();
    body.out += R"(<w:hyperlink r:id=")";
    body.out += id;
    body.out += R"("><w:r><w:rPr><w:rStyle w:val="Hyperlink"/></w:rPr><w:t xml:space="preserve">)";
    append_text(body.out, link.display);
    body.out += "</w:t></w:r></w:hyperlink>";
    // Every link is External, whatever its target looks like.
    body.relationships.push_back(Relationship{std::move(id), relationship_type("hyperlink"), link.target, "External"});
}

// The position of the section's comment that a marker "[^id]" names, or
// none when the marker names no comment of the section.
std::optional<std::size_t> marked_comment(const CommentAnchors& comments, std::string_view marker_id) {
    auto found = comments.position_of.find(marker_id);
    if (found == comments.position_of.end()) return std::nullopt;
    return found->second;
}

// A comment's reference where a marker stands. Its range ends just before
// its first reference, as word processors write it.
void write_comment_reference(BodyWriter& body, std::size_t position) {
    const std::string& id = body.comments.numeric_ids[position];
    if (!body.comments.referenced[position]) {
        body.comments.referenced[position] = true;
        body.out += R"(<w:commentRangeEnd w:id=")";
        append_attr(body.out, id);
        body.out += R"("/>)";
    }
    body.out += R"(<w:r><w:commentReference w:id=")";
    append_attr(body.out, id);
    body.out += R"("/></w:r>)";
}

// Paragraph text. A marker "[^id]" that names a comment of the section (the
// DOCX reader writes one where a comment is referenced) becomes that
// comment's reference again, so a document written from Markdown, read and
// written again keeps one reference per marker instead of gaining a line.
void write_text(BodyWriter& body, std::string_view text) {
    std::size_t written = 0;
    for (std::size_t open = text.find("[^"); open != std::string_view::npos; open = text.find("[^", open + 1)) {
        const std::size_t close = text.find(']', open + 2);
        if (close == std::string_view::npos) break;
        const auto position = marked_comment(body.comments, text.substr(open + 2, close - open - 2));
        if (!position) continue;
        if (open > written) write_run(body.out, text.substr(written, open - written));
        write_comment_reference(body, *position);
        written = close + 1;
        open = close;
    }
    if (written == 0) {
        write_run(body.out, text);
    } else if (written < text.size()) {
        write_run(body.out, text.substr(written));
    }
}

void write_docx_paragraph(BodyWriter& body, const Paragraph& paragraph) {
    body.out += "<w:p>";
    for (const Inline& item : paragraph.inlines) {
        if (const auto* text = std::get_if<std::string>(&item)) {
            write_text(body, *text);
        } else {
            write_link(body, std::get<Hyperlink>(item));
        }
    }
    body.out += "</w:p>";
}

std::size_t table_column_count(const Table& table) {
    if (!table.headers.empty()) return table.headers.size();
    std::size_t widest = 0;
    for (const TableRow& row : table.rows) widest = std::max(widest, row.size());
    return widest;
}

void write_header_row(BodyWriter& body, const Table& table, std::size_t columns) {
    body.out += "<w:tr>";
    for (const std::string& name : table.headers) {
        body.out += R"(<w:tc><w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">)";
        append_text(body.out, name);
        body.out += "</w:t></w:r></w:p></w:tc>";
    }
    for (std::size_t i = table.headers.size(); i < columns; ++i) body.out += kEmptyCell;
    body.out += "</w:tr>";
}

void write_row(BodyWriter& body, const TableRow& row, std::size_t columns) {
    body.out += "<w:tr>";
    for (const TableCell& cell : row) {
        body.out += "<w:tc>";
        for (const Paragraph& paragraph : cell.content) write_docx_paragraph(body, paragraph);
        if (cell.content.empty()) body.out += "<w:p/>";
        body.out += "</w:tc>";
    }
    for (std::size_t i = row.size(); i < columns; ++i) body.out += kEmptyCell;
    body.out += "</w:tr>";
}

void write_caption(std::string& out, std::string_view caption) {
    out += R"(<w:p><w:pPr><w:pStyle w:val="Caption"/></w:pPr>)";
    write_run(out, caption);
    out += "</w:p>";
}

// A table needs at least one grid column and one row, and every row at least
// one cell, for word processors to open it without repair: a table that
// would have none gets one empty column (and one empty row).
void write_table(BodyWriter& body, const Table& table) {
    if (table.caption) write_caption(body.out, *table.caption);
    body.out += R"(<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>)";
    const std::size_t columns = std::max<std::size_t>(table_column_count(table), 1);
    body.out += "<w:tblGrid>";
    for (std::size_t i = 0; i < columns; ++i) body.out += "<w:gridCol/>";
    body.out += "</w:tblGrid>";
    if (!table.synthetic_headers) write_header_row(body, table, columns);
    for (const TableRow& row : table.rows) write_row(body, row, columns);
    if (table.synthetic_headers && table.rows.empty()) write_row(body, {}, columns);
    body.out += "</w:tbl>";
}

void write_block(BodyWriter& body, const Block& block) {
    if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
        write_docx_paragraph(body, *paragraph);
    } else if (const auto* table = std::get_if<Table>(&block)) {
        write_table(body, *table);
    } else {
        body.out += kSeparatorParagraph;
    }
}

// Word requires numeric comment ids. The number of an id is the id itself
// when it is a plain decimal number (as a DOCX source gives them) or that
// number behind a "c" (the form "c7" the DOCX reader gives them, so a
// document read and written again keeps its ids and the markers that name
// them). When every id has a number and no two share one, the numbers are
// kept; otherwise the comments are numbered 0, 1, 2, ... in order.
bool is_plain_decimal(std::string_view id) {
    if (id.size() > 9) return false;
    if (id.size() > 1 && id.front() == '0') return false;
    return is_ascii_digits(id);
}

std::optional<std::string_view> comment_number(std::string_view id) {
    if (is_plain_decimal(id)) return id;
    if (id.size() > 1 && id.front() == 'c' && is_plain_decimal(id.substr(1))) return id.substr(1);
    return std::nullopt;
}

std::vector<std::string> numeric_comment_ids(const std::vector<Comment>& comments) {
    std::vector<std::string> ids;
    std::set<std::string_view> seen;
    bool keep = true;
    for (const Comment& comment : comments) {
        const auto number = comment_number(comment.id);
        keep = keep && number && seen.insert(*number).second;
        if (keep) ids.emplace_back(*number);
    }
    if (keep) return ids;
    ids.clear();
    for (std::size_t i = 0; i < comments.size(); ++i) ids.push_back(std::to_string(i));
    return ids;
}

void write_comment_marks(std::string& out, std::string_view element, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        out += "<w:";
        out += element;
        out += R"( w:id=")";
        append_attr(out, id);
        out += R"("/>)";
    }
}

CommentAnchors comment_anchors(const std::vector<Comment>& comments) {
    CommentAnchors anchors{numeric_comment_ids(comments), {}, std::vector<bool>(comments.size(), false)};
    for (std::size_t i = 0; i < comments.size(); ++i) anchors.position_of.emplace(comments[i].id, i);
    return anchors;
}

// The comments no marker referenced: their range ends, then one trailing
// paragraph that holds their references.
void write_trailing_comment_references(std::string& out, const CommentAnchors& comments) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < comments.numeric_ids.size(); ++i) {
        if (!comments.referenced[i]) ids.push_back(comments.numeric_ids[i]);
    }
    if (ids.empty()) return;
    write_comment_marks(out, "commentRangeEnd", ids);
    out += "<w:p>";
    for (const std::string& id : ids) {
        out += R"(<w:r><w:commentReference w:id=")";
        append_attr(out, id);
        out += R"("/></w:r>)";
    }
    out += "</w:p>";
}

std::string comments_part(const std::vector<Comment>& comments, const std::vector<std::string>& ids) {
    std::string out(kXmlDeclaration);
    out += R"(<w:comments xmlns:w=")";
    out += kWordNamespace;
    out += R"(">)";
    for (std::size_t i = 0; i < comments.size(); ++i) {
        out += R"(<w:comment w:id=")";
        append_attr(out, ids[i]);
        out += R"(" w:author=")";
        append_attr(out, comments[i].author);
        out += R"("><w:p>)";
        write_run(out, comments[i].text);
        out += "</w:p></w:comment>";
    }
    out += "</w:comments>";
    return out;
}

std::string document_part(std::string_view body) {
    std::string out(kXmlDeclaration);
    out += R"(<w:document xmlns:w=")";
    out += kWordNamespace;
    out += R"(" xmlns:r=")";
    out += kRelationshipsNamespace;
    out += R"("><w:body>)";
    out += body;
    out += "<w:sectPr/></w:body></w:document>";
    return out;
}

const Section& chosen_section(const DocumentIr& document) {
    static const Section kEmptySection;
    for (const Section& section : document.sections) {
        if (section.name == "body") return section;
    }
    return document.sections.empty() ? kEmptySection : document.sections.front();
}

std::expected<void, PackageError> checked(std::expected<void, PackageError> result) {
    if (!result) return std::unexpected(as_document_error(std::move(result.error())));
    return {};
}

}  // namespace

std::expected<ByteBuffer, PackageError> write_docx(const DocumentIr& document) {
    const Section& section = chosen_section(document);
    BodyWriter body;
    body.comments = comment_anchors(section.comments);
    write_comment_marks(body.out, "commentRangeStart", body.comments.numeric_ids);
    for (const Block& block : section.blocks) write_block(body, block);
    write_trailing_comment_references(body.out, body.comments);
    if (section.blocks.empty() && section.comments.empty()) body.out += "<w:p/>";

    const bool has_comments = !section.comments.empty();
    if (has_comments) {
        body.relationships.push_back(
            Relationship{body.take_relationship_id(), relationship_type("comments"), "comments.xml", std::nullopt});
    }

    PackageWriter writer = start_package();
    writer.add_override("/word/document.xml",
                        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    if (auto done = checked(writer.write_part("word/document.xml", document_part(body.out))); !done) {
        return std::unexpected(done.error());
    }
    if (has_comments) {
        writer.add_override("/word/comments.xml",
                            "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml");
        if (auto done = checked(writer.write_part("word/comments.xml", comments_part(section.comments, body.comments.numeric_ids)));
            !done) {
            return std::unexpected(done.error());
        }
    }
    if (auto done = checked(writer.write_part_relationships("word/document.xml", body.relationships)); !done) {
        return std::unexpected(done.error());
    }
    auto bytes = finish_package(std::move(writer), "word/document.xml");
    if (!bytes) return std::unexpected(as_document_error(std::move(bytes.error())));
    return std::move(*bytes);
}

}  // namespace quorvane

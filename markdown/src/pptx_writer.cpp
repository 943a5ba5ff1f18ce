// The PPTX writer: the fixed master, layout and theme, one slide part per
// slide, a notes slide (with the notes master) for slides with notes, and the
// presentation part with its relationships.
#include "markdown/pptx_writer.hpp"

#include <limits>

#include "parse/text_scan.hpp"
#include "pptx_writer_fixed_parts.hpp"
#include "writer_common.hpp"

namespace quorvane {

using namespace writer;

namespace {

constexpr std::string_view kPresentationML = "application/vnd.openxmlformats-officedocument.presentationml.";
constexpr std::string_view kLayoutTarget = "../slideLayouts/slideLayout1.xml";

// The name is the last piece of the content type: "slide" gives the prefix followed by
// "slide+xml".
std::string presentation_type(std::string_view name) {
    std::string type(kPresentationML);
    type += name;
    type += "+xml";
    return type;
}

// One part's hyperlink relationships as its paragraphs are written.
struct LinkList {
    std::vector<Relationship> relationships;
    // The number for the next relationship id. The creator of the list picks the start so that ids
    // already fixed for the part stay free: 2 for a slide, 1 for a notes slide.
    std::uint64_t next_id;
};

// Writes one run per inline item. Each link also adds an entry to links, so the caller must write
// the part's relationships after its paragraphs, from the same list.
void write_slide_paragraph(std::string& out, const Paragraph& paragraph, LinkList& links) {
    out += "<a:p>";
    for (const Inline& item : paragraph.inlines) {
        if (const auto* text = std::get_if<std::string>(&item)) {
            out += R"(<a:r><a:rPr lang="en-US" dirty="0"/><a:t>)";
            append_text(out, *text);
            out += "</a:t></a:r>";
            continue;
        }
        const Hyperlink& link = std::get<Hyperlink>(item);
        // The same id goes into the hlinkClick element and into the relationship below. If they
        // differed, the link would point at nothing. The id is moved from only after it has been
        // written out.
        std::string id = relationship_id(links.next_id++);
        out += R"(<a:r><a:rPr lang="en-US" dirty="0" u="sng"><a:hlinkClick r:id=")";
        append_attr(out, id);
        out += R"("/></a:rPr><a:t>)";
        append_text(out, link.display);
        out += "</a:t></a:r>";
        // "External" marks the target as an address outside the package and not as the name of a
        // part.
        links.relationships.push_back(Relationship{std::move(id), relationship_type("hyperlink"), link.target, "External"});
    }
    out += "</a:p>";
}

void write_plain_line(std::string& out, std::string_view text, bool bold) {
    out += bold ? R"(<a:p><a:r><a:rPr lang="en-US" b="1"/><a:t>)" : R"(<a:p><a:r><a:rPr lang="en-US"/><a:t>)";
    append_text(out, text);
    out += "</a:t></a:r></a:p>";
}

// Cells are joined with " | " and the paragraphs inside a cell with a space, so a cell "a" beside
// a cell of paragraphs "b" and "c" gives "a | b c".
std::string joined_cells(const TableRow& row) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) line += " | ";
        const auto& paragraphs = row[i].content;
        for (std::size_t p = 0; p < paragraphs.size(); ++p) {
            if (p > 0) line += ' ';
            line += paragraph_text(paragraphs[p]);
        }
    }
    return line;
}

// Tables become lines of text: caption and real headers in bold, then one
// line per row with the cells joined by " | ". Links in cells keep their text only.
void write_flattened_table(std::string& out, const Table& table) {
    if (table.caption) write_plain_line(out, *table.caption, true);
    // Synthetic headers are generated column names and not text of the document, so they are not
    // shown.
    if (!table.synthetic_headers && !table.headers.empty()) {
        std::string header;
        for (std::size_t i = 0; i < table.headers.size(); ++i) {
            if (i > 0) header += " | ";
            header += table.headers[i];
        }
        write_plain_line(out, header, true);
    }
    for (const TableRow& row : table.rows) write_plain_line(out, joined_cells(row), false);
}

// Only paragraphs receive links, since table cells are reduced to text. A block that is neither a
// paragraph nor a table is shown as a line of three dashes.
void write_content_block(std::string& out, const Block& block, LinkList& links) {
    if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
        write_slide_paragraph(out, *paragraph, links);
    } else if (const auto* table = std::get_if<Table>(&block)) {
        write_flattened_table(out, *table);
    } else {
        out += R"(<a:p><a:r><a:rPr lang="en-US"/><a:t>---</a:t></a:r></a:p>)";
    }
}

bool holds_link(const Paragraph& paragraph) {
    for (const Inline& item : paragraph.inlines) {
        if (std::holds_alternative<Hyperlink>(item)) return true;
    }
    return false;
}

// The first block is left out when it is a paragraph repeating the title.
// A paragraph with a link is kept: the title shape would lose its target
// (the Markdown renderer never drops such a paragraph either).
std::size_t first_content_block(const Slide& slide) {
    // The result is the index of the first block to write: 0 keeps them all, 1 skips the block
    // that repeats the title.
    if (!slide.title || slide.blocks.empty()) return 0;
    const auto* paragraph = std::get_if<Paragraph>(&slide.blocks.front());
    if (!paragraph || holds_link(*paragraph)) return 0;
    const std::string text = paragraph_text(*paragraph);
    // Both sides are trimmed, so a difference in outer white space alone still counts as a repeat.
    // Case and inner spacing must match.
    return trim(text) == trim(*slide.title) ? 1 : 0;
}

// The shape id must be unique within the slide, and slide_part hands it out. It also forms the
// shape's name, as in "Title 2".
void write_title_shape(std::string& out, std::uint32_t shape_id, std::string_view title) {
    const std::string id = std::to_string(shape_id);
    out += R"(<p:sp><p:nvSpPr><p:cNvPr id=")" + id + R"(" name="Title )" + id +
           R"("/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr>)"
           R"(<p:spPr><a:xfrm><a:off x="457200" y="274638"/><a:ext cx="8229600" cy="1143000"/></a:xfrm></p:spPr>)"
           R"(<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="en-US" dirty="0"/><a:t>)";
    append_text(out, title);
    out += "</a:t></a:r></a:p></p:txBody></p:sp>";
}

void write_content_shape(std::string& out, std::uint32_t shape_id, std::string_view paragraphs) {
    const std::string id = std::to_string(shape_id);
    out += R"(<p:sp><p:nvSpPr><p:cNvPr id=")" + id + R"(" name="Content )" + id +
           R"("/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr><p:ph idx="1"/></p:nvPr></p:nvSpPr>)"
           R"(<p:spPr><a:xfrm><a:off x="457200" y="1600200"/><a:ext cx="8229600" cy="4525963"/></a:xfrm></p:spPr>)"
           R"(<p:txBody><a:bodyPr/><a:lstStyle/>)";
    // The paragraphs are finished XML from write_content_block, so they go in as they are. Passing
    // them through append_text would treat their tags as text.
    out += paragraphs;
    if (paragraphs.empty()) out += "<a:p/>";  // a text body holds at least one paragraph
    out += "</p:txBody></p:sp>";
}

// The root's start tag closed: the part's content follows it.
std::string root_open(std::string_view element) { return presentation_root(element) + ">"; }

// The group at the root of the shape tree takes id 1, so the shapes inside it are numbered from 2.
constexpr std::string_view kShapeTreeStart =
    R"(<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>)";

// Returns the slide's XML and fills links as a side effect. The title shape comes first, then one
// content shape that holds all the remaining blocks.
std::string slide_part(const Slide& slide, LinkList& links) {
    std::string shapes;
    // With a title, the title takes id 2 and the content 3. Without one, the content takes 2.
    std::uint32_t shape_id = 2;
    if (slide.title) write_title_shape(shapes, shape_id++, *slide.title);
    const std::size_t first = first_content_block(slide);
    // A slide whose only block repeats its title gets no content shape at all.
    if (first < slide.blocks.size()) {
        std::string paragraphs;
        for (std::size_t i = first; i < slide.blocks.size(); ++i) write_content_block(paragraphs, slide.blocks[i], links);
        write_content_shape(shapes, shape_id, paragraphs);
    }
    std::string out = root_open("sld");
    out += kShapeTreeStart;
    out += shapes;
    out += "</p:spTree></p:cSld></p:sld>";
    return out;
}

// Needs at least one paragraph in notes, because a text body may not be without one. write_slide
// ensures this with has_notes.
std::string notes_part(const std::vector<Paragraph>& notes, LinkList& links) {
    std::string out = root_open("notes");
    out += kShapeTreeStart;
    out += R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Notes Placeholder"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>)"
           R"(<p:nvPr><p:ph type="body" idx="1"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>)";
    for (const Paragraph& paragraph : notes) write_slide_paragraph(out, paragraph, links);
    out += "</p:txBody></p:sp></p:spTree></p:cSld></p:notes>";
    return out;
}

// Notes can be present and still empty, as after a "### Notes" heading with nothing under it. They
// count as no notes here, so no notes slide or notes master is written for them.
bool has_notes(const Slide& slide) { return slide.notes && !slide.notes->empty(); }

struct SlideEntry {
    // The id in the presentation's slide list, which the format requires to be 256 or more. It is
    // separate from the relationship id.
    std::uint32_t slide_id;
    std::string relationship_id;
};

// What is gathered while the parts are written one after another. The presentation part and its
// relationships are made from it at the end.
struct PresentationState {
    PackageWriter writer = start_package();
    std::vector<Relationship> relationships;
    // Starts at 2 because write_pptx gives rId1 to the slide master, and presentation_part names
    // that id literally.
    std::uint64_t next_id = 2;
    std::vector<SlideEntry> slide_ids;
};

// Passes success through and turns a package error into the form given by as_document_error. The
// part writes go through it, so failures reach the caller in one form.
std::expected<void, PackageError> checked(std::expected<void, PackageError> result) {
    if (!result) return std::unexpected(as_document_error(std::move(result.error())));
    return {};
}

// Part names have no leading slash when written, but the content type entry needs one, so it is
// added here. The entry is made only after the write has succeeded.
std::expected<void, PackageError> write_fixed_part(PackageWriter& writer, const std::string& part, std::string_view type,
                                                 const std::string& text) {
    if (auto done = checked(writer.write_part(part, text)); !done) return done;
    writer.add_override("/" + part, presentation_type(type));
    return {};
}

// Writes the parts that do not depend on slide content, and stops at the first failure. The master
// and the layout refer to each other through their relationships, and the master also refers to
// the theme.
std::expected<void, PackageError> write_masters(PresentationState& state, bool notes_master) {
    PackageWriter& writer = state.writer;
    if (auto done = write_fixed_part(writer, "ppt/slideMasters/slideMaster1.xml", "slideMaster", slide_master_part()); !done) return done;
    if (auto done = write_fixed_part(writer, "ppt/slideLayouts/slideLayout1.xml", "slideLayout", slide_layout_part()); !done) return done;
    const std::vector<Relationship> master_links = {
        {"rId1", relationship_type("slideLayout"), std::string(kLayoutTarget), std::nullopt},
        {"rId2", relationship_type("theme"), "../theme/theme1.xml", std::nullopt}};
    if (auto done = checked(writer.write_part_relationships("ppt/slideMasters/slideMaster1.xml", master_links)); !done) return done;
    const std::vector<Relationship> layout_links = {
        {"rId1", relationship_type("slideMaster"), "../slideMasters/slideMaster1.xml", std::nullopt}};
    if (auto done = checked(writer.write_part_relationships("ppt/slideLayouts/slideLayout1.xml", layout_links)); !done) return done;
    const std::string theme = theme_part();
    if (auto done = checked(writer.write_part("ppt/theme/theme1.xml", theme)); !done) return done;
    writer.add_override("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
    // The notes master and its theme are written only when some slide has notes.
    if (!notes_master) return {};
    if (auto done = write_fixed_part(writer, "ppt/notesMasters/notesMaster1.xml", "notesMaster", notes_master_part()); !done) return done;
    const std::vector<Relationship> notes_master_links = {
        {"rId1", relationship_type("theme"), "../theme/theme2.xml", std::nullopt}};
    if (auto done = checked(writer.write_part_relationships("ppt/notesMasters/notesMaster1.xml", notes_master_links)); !done) return done;
    // The notes master gets a theme part of its own with the same text, because each master needs
    // its own theme part.
    if (auto done = checked(writer.write_part("ppt/theme/theme2.xml", theme)); !done) return done;
    writer.add_override("/ppt/theme/theme2.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
    return {};
}

// A notes slide links back to its slide and to the notes master, after its
// own hyperlinks, so that presentation applications open it without repair.
std::expected<void, PackageError> write_notes_slide(PackageWriter& writer, const Slide& slide, std::size_t number) {
    const std::string name = "ppt/notesSlides/notesSlide" + std::to_string(number) + ".xml";
    // Numbering starts at 1 because the notes' hyperlinks come first. With two links they take
    // rId1 and rId2, the notes master rId3 and the slide rId4.
    LinkList links{{}, 1};
    // This must run before the relationships are added below, since it fills links and moves
    // next_id on. The caller has checked that slide.notes holds a value.
    const std::string part = notes_part(*slide.notes, links);
    writer.add_override("/" + name, presentation_type("notesSlide"));
    if (auto done = checked(writer.write_part(name, part)); !done) return done;
    links.relationships.push_back(Relationship{relationship_id(links.next_id++), relationship_type("notesMaster"),
                                               "../notesMasters/notesMaster1.xml", std::nullopt});
    // A notes slide carries the number of its slide, so the numbers can have gaps: notes on slides
    // 1 and 3 give notesSlide1 and notesSlide3.
    links.relationships.push_back(Relationship{relationship_id(links.next_id++), relationship_type("slide"),
                                               "../slides/slide" + std::to_string(number) + ".xml", std::nullopt});
    return checked(writer.write_part_relationships(name, links.relationships));
}

// Writes the slide part, its notes slide if it has one and its relationships, then records it for
// the presentation part. number is the position counted from 1, not the number read from the
// document.
std::expected<void, PackageError> write_slide(PresentationState& state, const Slide& slide, std::size_t number) {
    const std::string name = "ppt/slides/slide" + std::to_string(number) + ".xml";
    // rId1 is kept for the layout, so hyperlinks start at rId2.
    LinkList links{{}, 2};
    const std::string part = slide_part(slide, links);
    state.writer.add_override("/" + name, presentation_type("slide"));
    if (auto done = checked(state.writer.write_part(name, part)); !done) return done;
    std::vector<Relationship> relationships = {
        {"rId1", relationship_type("slideLayout"), std::string(kLayoutTarget), std::nullopt}};
    if (has_notes(slide)) {
        if (auto done = write_notes_slide(state.writer, slide, number); !done) return done;
        // Takes the first id after the hyperlinks: with two links at rId2 and rId3 the notes slide
        // is rId4. next_id need not move on, as no other id is taken from this list.
        relationships.push_back(Relationship{relationship_id(links.next_id), relationship_type("notesSlide"),
                                             "../notesSlides/notesSlide" + std::to_string(number) + ".xml", std::nullopt});
    }
    for (Relationship& link : links.relationships) relationships.push_back(std::move(link));
    if (auto done = checked(state.writer.write_part_relationships(name, relationships)); !done) return done;

    // This id belongs to the presentation's relationships, not to the slide's own. The same string
    // goes into the relationship and the SlideEntry, which ties the slide list to the part.
    const std::string id = relationship_id(state.next_id++);
    state.relationships.push_back(
        Relationship{id, relationship_type("slide"), "slides/slide" + std::to_string(number) + ".xml", std::nullopt});
    // Checks before the cast that number + 255 fits in 32 bits. The first slide gets 1 + 255 =
    // 256, the lowest id the format allows.
    if (number > std::numeric_limits<std::uint32_t>::max() - 255u) {
        return std::unexpected(PackageError::xml("slide index does not fit in u32"));
    }
    state.slide_ids.push_back(SlideEntry{static_cast<std::uint32_t>(number + 255), id});
    return {};
}

// Needs the finished slide list, so it is called after all slides are written. The child elements
// must keep this order, which the format's schema fixes: masters, notes master, slides, sizes.
std::string presentation_part(const PresentationState& state, const std::optional<std::string>& notes_master_id) {
    std::string out = root_open("presentation");
    out += R"(<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>)";
    // Without a notes master the whole list element is left out.
    if (notes_master_id) {
        out += R"(<p:notesMasterIdLst><p:notesMasterId r:id=")" + *notes_master_id + R"("/></p:notesMasterIdLst>)";
    }
    out += "<p:sldIdLst>";
    // The order of these entries is the order in which the slides are shown, whatever their part
    // names.
    for (const SlideEntry& entry : state.slide_ids) {
        out += R"(<p:sldId id=")" + std::to_string(entry.slide_id) + R"(" r:id=")" + entry.relationship_id + R"("/>)";
    }
    // Sizes are in EMU, 914400 to the inch, so the slide is 10 by 5.625 inches and the notes page
    // 7.5 by 10.
    out += R"(</p:sldIdLst><p:sldSz cx="9144000" cy="5143500" type="custom"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>)";
    return out;
}

}  // namespace

// Writes the masters, then the slides, then the presentation part that ties them together. The
// first error ends the run and is returned without any bytes.
std::expected<ByteBuffer, PackageError> write_pptx(const DocumentIr& document) {
    PresentationState state;
    state.writer.add_override("/ppt/presentation.xml", presentation_type("presentation.main"));
    bool any_notes = false;
    // This has to be known before the masters are written, so all slides are looked at first.
    for (const Slide& slide : document.slides) any_notes = any_notes || has_notes(slide);
    if (auto done = write_masters(state, any_notes); !done) return std::unexpected(done.error());
    state.relationships.push_back(
        Relationship{"rId1", relationship_type("slideMaster"), "slideMasters/slideMaster1.xml", std::nullopt});
    for (std::size_t i = 0; i < document.slides.size(); ++i) {
        if (auto done = write_slide(state, document.slides[i], i + 1); !done) return std::unexpected(done.error());
    }
    // The theme and notes master relationships follow the slides, so the
    // slides keep the ids rId2, rId3, ...
    state.relationships.push_back(
        Relationship{relationship_id(state.next_id++), relationship_type("theme"), "theme/theme1.xml", std::nullopt});
    std::optional<std::string> notes_master_id;
    if (any_notes) {
        // With three slides at rId2 to rId4, the theme takes rId5 and the notes master rId6. The
        // id is kept because the presentation part must name it too.
        notes_master_id = relationship_id(state.next_id++);
        state.relationships.push_back(Relationship{*notes_master_id, relationship_type("notesMaster"),
                                                   "notesMasters/notesMaster1.xml", std::nullopt});
    }
    PackageWriter& writer = state.writer;
    // This part must come after the loop and the notes master id, because its text is built from
    // both.
    if (auto done = checked(writer.write_part("ppt/presentation.xml", presentation_part(state, notes_master_id))); !done) {
        return std::unexpected(done.error());
    }
    if (auto done = checked(writer.write_part_relationships("ppt/presentation.xml", state.relationships)); !done) {
        return std::unexpected(done.error());
    }
    // The writer is moved out of state here, so no part can be added after this line.
    auto bytes = finish_package(std::move(writer), "ppt/presentation.xml");
    if (!bytes) return std::unexpected(as_document_error(std::move(bytes.error())));
    return std::move(*bytes);
}

}  // namespace quorvane

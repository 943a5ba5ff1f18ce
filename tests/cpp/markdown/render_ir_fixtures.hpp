/*
 * Builds document IR values by nesting small calls: text becomes a paragraph, paragraphs become
 * cells or blocks, and these go through a section, slide, sheet or page into a document. Each
 * document builder sets the kind together with the one content member that belongs to it.
 * Arguments are taken by value and moved on, so a test may pass temporaries or reuse its own copy.
 * The functions are inline so that several test sources can include the header.
 */
#pragma once
// Small builders of hand-made document IR for the renderer and exporter tests.
#include <initializer_list>
#include <string>
#include <vector>

#include "core/ir.hpp"

namespace quorvane::fixtures {

inline Paragraph para(std::string text) { return Paragraph{{Inline{std::move(text)}}}; }

inline Inline link(std::string display, std::string target) {
    return Inline{Hyperlink{std::move(display), std::move(target), std::nullopt}};
}

inline Paragraph para_of(std::vector<Inline> inlines) { return Paragraph{std::move(inlines)}; }

inline TableCell cell(std::string text) { return TableCell{{para(std::move(text))}}; }

// A table with synthetic headers Col1..ColN (N from the widest row) and the
// given rows of one-paragraph cells, each row kept as it is.
inline Table table(std::initializer_list<std::initializer_list<std::string>> rows) {
    Table result;
    std::size_t width = 0;
    for (const auto& row : rows) {
        TableRow cells;
        for (const auto& text : row) cells.push_back(cell(text));
        // The size must be read before the row is moved away below.
        width = std::max(width, cells.size());
        result.rows.push_back(std::move(cells));
    }
    // At least one name is made, so a table without rows still gets Col1.
    result.headers = default_column_names(std::max<std::size_t>(width, 1));
    result.synthetic_headers = true;
    return result;
}

inline Section section(std::string name, std::vector<Block> blocks, std::vector<Comment> comments = {}) {
    return Section{std::move(name), std::move(blocks), std::move(comments)};
}

inline DocumentIr docx(std::vector<Section> sections) {
    DocumentIr document;
    document.kind = DocumentKind::Docx;
    document.sections = std::move(sections);
    return document;
}

inline DocumentIr pptx(std::vector<Slide> slides) {
    DocumentIr document;
    document.kind = DocumentKind::Pptx;
    document.slides = std::move(slides);
    return document;
}

inline DocumentIr xlsx(std::vector<Sheet> sheets) {
    DocumentIr document;
    document.kind = DocumentKind::Xlsx;
    document.sheets = std::move(sheets);
    return document;
}

inline DocumentIr pdf(std::vector<PdfPage> pages) {
    DocumentIr document;
    document.kind = DocumentKind::Pdf;
    document.pdf = PdfContent{std::move(pages), {}};
    return document;
}

}  // namespace quorvane::fixtures

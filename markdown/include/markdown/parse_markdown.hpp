#pragma once
// Reads the module's own Markdown dialect (what the renderers write) back
// into a document IR. Not a general Markdown parser: it knows a fixed set of
// line forms; a line of no known form becomes a paragraph (sections, slides),
// is dropped (sheets) or stays page text (pages).
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/ir.hpp"

namespace quorvane {

struct MarkdownParseError {
    enum class Kind : std::uint8_t { UnknownKind, TooManyCells };
    Kind kind = Kind::UnknownKind;
    std::uint64_t cells = 0;  // TooManyCells: the table cells of the text, padded
};

// "cannot determine document kind from markdown content", or
// "tables too large: N cells".
std::string markdown_parse_error_text(const MarkdownParseError& error);

// Fails when neither a marker comment with a valid kind nor a heading decides
// the document kind, and when the text's pipe tables together hold more than
// limits::table_cells cells (rows padded to each table's widest row): the
// cells are counted before any is built. Pure; safe from any number of
// threads.
std::expected<DocumentIr, MarkdownParseError> parse_markdown(std::string_view text);

}  // namespace quorvane

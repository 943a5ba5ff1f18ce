// Cutting a body into heading chunks and a chunk into lines.
#include "markdown/parse_pieces.hpp"
#include "parse/text_scan.hpp"

namespace quorvane {

using namespace markdown_parse;

// Text before the first "## " line belongs to no chunk and is dropped; with no such line the
// result is empty.
std::vector<HeadingChunk> split_heading_chunks(std::string_view text) {
    std::vector<HeadingChunk> chunks;
    std::size_t body_start = 0;
    for (const LineSpan& span : line_spans(text)) {
        if (!starts_with(span.line, "## ")) continue;
        // A body's end is known only when the next heading turns up, so each heading closes the
        // chunk before it and the last one is closed after the loop.
        if (!chunks.empty()) {
            chunks.back().body = trim(text.substr(body_start, span.start - body_start));
        }
        chunks.push_back({span.line, {}});
        body_start = span.next;
    }
    if (!chunks.empty()) chunks.back().body = trim(text.substr(body_start));
    return chunks;
}

std::vector<std::string_view> split_chunk_lines(std::string_view body) { return split_lines(body); }

}  // namespace quorvane

// Pages: each "## Page: {n}" line opens a page whose Markdown is kept as is.
#include "parse/line_patterns.hpp"
#include "parse/readers.hpp"
#include "parse/text_scan.hpp"

namespace quorvane::markdown_parse {

namespace {

struct PageChunk {
    std::string_view heading;
    std::size_t body_start;
    std::size_t body_end;
};

std::vector<PageChunk> page_chunks(std::string_view body) {
    std::vector<PageChunk> chunks;
    for (const LineSpan& span : line_spans(body)) {
        if (!match_page_header(span.line)) continue;
        if (!chunks.empty()) chunks.back().body_end = span.start;
        // The end is provisional: the next header pulls it back to its own start, and the last
        // page keeps the end of the body.
        chunks.push_back({span.line, span.next, body.size()});
    }
    return chunks;
}

}  // namespace

PdfContent read_pages(std::string_view body) {
    PdfContent content;
    for (const PageChunk& chunk : page_chunks(body)) {
        // Nine is the length of "## Page: ", which match_page_header has already checked.
        const auto number = read_decimal_u64(trim(chunk.heading.substr(9)));
        // A number that cannot be read drops the page together with its body, yet its heading has
        // still ended the page before. Pages stay in text order, and repeated numbers are kept.
        if (!number) continue;
        const std::string_view markdown = trim(body.substr(chunk.body_start, chunk.body_end - chunk.body_start));
        content.pages.push_back(PdfPage{*number, std::string(markdown)});
    }
    return content;
}

}  // namespace quorvane::markdown_parse

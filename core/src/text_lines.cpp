/*
 * Splits text into lines at LF, dropping a CR directly before it, and keeps each line's byte range
 * with its terminator. "a\r\nb" gives "a" over 0 to 3 and "b" over 3 to 4. A final LF adds no
 * empty line.
 */
#include "core/text_lines.hpp"

namespace quorvane {

std::vector<LineSpan> line_spans(std::string_view text) {
    std::vector<LineSpan> spans;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            spans.push_back({text.substr(start), start, text.size()});
            break;
        }
        std::size_t end = feed;
        if (end > start && text[end - 1] == '\r') --end;
        spans.push_back({text.substr(start, end - start), start, feed + 1});
        start = feed + 1;
    }
    return spans;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (const LineSpan& span : line_spans(text)) lines.push_back(span.line);
    return lines;
}

}  // namespace quorvane

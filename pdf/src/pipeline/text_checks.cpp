// The quality judgements the analysis makes on extracted text and Markdown.
#include <cstddef>
#include <string_view>

#include "layout/text_measures.hpp"
#include "pipeline/pdf_analysis.hpp"
#include "writer/postprocess.hpp"

namespace folioscope {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_markdown_mark(char32_t c) { return c == U'#' || c == U'*' || c == U'-' || c == U'|'; }

bool is_ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The checks below read whole Markdown documents, mostly ASCII: an ASCII byte
// is its own code point, and among ASCII only letters and digits are
// alphanumeric, so neither needs the decoder or the Unicode tables.
char32_t next_scalar(std::string_view text, std::size_t& pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
        ++pos;
        return byte;
    }
    return next_code_point(text, pos);
}

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return is_ascii_letter(static_cast<unsigned char>(c)) || (c >= U'0' && c <= U'9');
    return is_alphanumeric_char(c);
}

}  // namespace

void TextCounts::add(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = next_scalar(text, pos);
        if (c < 0x80 && is_ascii_letter(static_cast<unsigned char>(c))) ++ascii_letters;
        if (is_white_space_char(c)) continue;
        ++visible;
        if (c >= 0x80 && c <= 0x9F) ++c1;
        if (c >= 0xA0 && c <= 0xFF) ++latin1;
        if (is_markdown_mark(c)) continue;
        ++counted;
        if (is_alphanumeric(c)) ++alphanumeric;
    }
}

TextCounts& TextCounts::operator+=(const TextCounts& other) {
    counted += other.counted;
    alphanumeric += other.alphanumeric;
    visible += other.visible;
    c1 += other.c1;
    latin1 += other.latin1;
    ascii_letters += other.ascii_letters;
    return *this;
}

bool TextCounts::garbage() const { return counted >= 50 && 2 * alphanumeric < counted; }

bool TextCounts::misdecoded() const {
    if (visible < 5) return false;
    if (20 * c1 >= visible) return true;
    return 5 * latin1 >= 2 * visible && 3 * ascii_letters < visible;
}

bool looks_like_garbage(std::string_view text) {
    TextCounts counts;
    counts.add(text);
    return counts.garbage();
}

bool is_misdecoded_text(std::string_view text) {
    TextCounts counts;
    counts.add(text);
    return counts.misdecoded();
}

void EncodingSigns::add(std::string_view markdown) {
    for (std::size_t pos = 0; pos < markdown.size() && !replacement;) {
        if (next_scalar(markdown, pos) == kReplacement) replacement = true;
    }
    // A "$" at either end of the text stands beside no letter: in the
    // document the text is framed by line breaks (or begins or ends it).
    for (std::size_t i = 0; i < markdown.size(); ++i) {
        if (markdown[i] != '$') continue;
        ++dollars;
        if (i == 0 || i + 1 >= markdown.size()) continue;
        if (is_ascii_letter(static_cast<unsigned char>(markdown[i - 1])) &&
            is_ascii_letter(static_cast<unsigned char>(markdown[i + 1]))) {
            ++between_letters;
        }
    }
}

bool EncodingSigns::shown() const {
    if (replacement) return true;
    const std::size_t pieces = dollars + 1;
    if (pieces < 11) return false;
    return between_letters >= 21 || 2 * between_letters > pieces;
}

bool shows_encoding_issues(std::string_view markdown) {
    EncodingSigns signs;
    signs.add(markdown);
    return signs.shown();
}

bool shows_encoding_issues(std::span<const PageMarkdown> pages) {
    EncodingSigns signs;
    for (const PageMarkdown& page : pages) signs.add(page.markdown);
    return signs.shown();
}

TextCounts markdown_text_counts(std::span<const PageMarkdown> pages, const MarkdownOptions& options) {
    TextCounts counts;
    for (const PageMarkdown& page : pages) {
        if (options.page_markers && page.page != 0) counts.add(page_marker_line(page.page));
        counts.add(page.markdown);
    }
    return counts;
}

}  // namespace folioscope

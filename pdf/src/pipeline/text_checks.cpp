// The quality judgements the analysis makes on extracted text and Markdown.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/utf8.hpp"

#include "layout/text_measures.hpp"
#include "pipeline/pdf_analysis.hpp"
#include "writer/postprocess.hpp"

namespace folioscope {

namespace {

constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool is_markdown_mark(char32_t c) { return c == U'#' || c == U'*' || c == U'-' || c == U'|'; }

bool is_ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The checks below read whole Markdown documents, mostly ASCII: among ASCII
// only letters and digits are alphanumeric, which needs no Unicode tables.
bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return is_ascii_letter(static_cast<unsigned char>(c)) || (c >= U'0' && c <= U'9');
    return is_alphanumeric_char(c);
}

void count_char(TextCounts& counts, char32_t c) {
    if (c < 0x80 && is_ascii_letter(static_cast<unsigned char>(c))) ++counts.ascii_letters;
    if (is_white_space_char(c)) return;
    ++counts.visible;
    if (c >= 0x80 && c <= 0x9F) ++counts.c1;
    if (c >= 0xA0 && c <= 0xFF) ++counts.latin1;
    if (is_markdown_mark(c)) return;
    ++counts.counted;
    if (is_alphanumeric(c)) ++counts.alphanumeric;
}

// What each ASCII character adds to the counts, counted once by the rule
// above: Markdown is mostly ASCII, read a table entry a character.
struct AsciiCounts {
    std::uint8_t ascii_letters = 0;
    std::uint8_t visible = 0;
    std::uint8_t counted = 0;
    std::uint8_t alphanumeric = 0;
};

const std::array<AsciiCounts, 0x80>& ascii_counts() {
    static const std::array<AsciiCounts, 0x80> table = [] {
        std::array<AsciiCounts, 0x80> built{};
        for (char32_t c = 0; c < 0x80; ++c) {
            TextCounts one;
            count_char(one, c);
            built[c] = {static_cast<std::uint8_t>(one.ascii_letters), static_cast<std::uint8_t>(one.visible),
                        static_cast<std::uint8_t>(one.counted), static_cast<std::uint8_t>(one.alphanumeric)};
        }
        return built;
    }();
    return table;
}

}  // namespace

void TextCounts::add(std::string_view text) {
    const std::array<AsciiCounts, 0x80>& table = ascii_counts();
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x80) {
            count_char(*this, next_code_point(text, pos));
            continue;
        }
        const AsciiCounts& one = table[byte];
        ascii_letters += one.ascii_letters;
        visible += one.visible;
        counted += one.counted;
        alphanumeric += one.alphanumeric;
        ++pos;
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
    // Read as code points, the text holds U+FFFD where it is malformed or
    // where a well-formed U+FFFD stands (its lead byte starts a character
    // wherever it stands): both found without decoding every character.
    if (!replacement) {
        replacement = quorvane::utf8_valid_prefix(markdown) < markdown.size() ||
                      markdown.find(kReplacementBytes) != std::string_view::npos;
    }
    // A "$" at either end of the text stands beside no letter: in the
    // document the text is framed by line breaks (or begins or ends it).
    for (std::size_t i = markdown.find('$'); i != std::string_view::npos; i = markdown.find('$', i + 1)) {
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

/*
 * Trims Unicode white space, not just ASCII blanks, from both ends of a UTF-8 text. Characters are
 * decoded one by one and tested against a fixed set of code points; the result is a view into the
 * caller's text.
 */
#include "render/white_space.hpp"

#include <cstddef>

namespace quorvane {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes the UTF-8 sequence at `text[i]` (texts of the IR are valid UTF-8;
// a cut sequence decodes to some non-space value); returns its length.
std::size_t decode_at(std::string_view text, std::size_t i, char32_t& out) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size()) length = text.size() - i;
    // The mask keeps the lead byte's payload bits: for E3 80 80 it is 0x0F, leaving 3, and two
    // shifts by six give U+3000.
    char32_t value = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
        value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out = value;
    return length;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        char32_t c = 0;
        std::size_t length = decode_at(text, start, c);
        if (!is_white_space(c)) break;
        start += length;
    }
    std::size_t end = start;
    // Walks forward, as sequences are decoded from their lead byte, and remembers the end of the
    // last character that is not white space. Inner spaces survive; a text of white space alone
    // gives an empty view.
    for (std::size_t i = start; i < text.size();) {
        char32_t c = 0;
        i += decode_at(text, i, c);
        if (!is_white_space(c)) end = i;
    }
    return text.substr(start, end - start);
}

}  // namespace quorvane

#include "layout/text_measures.hpp"

#include <unicode/uchar.h>

#include "core/unicode_text.hpp"

namespace folioscope {

char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += length;
    return code;
}

std::size_t count_scalars(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos);
    return count;
}

// The ASCII characters are answered without ICU: in ASCII the Unicode
// properties hold for the letters A to Z (upper case) and a to z (lower
// case) only.
namespace {
bool is_ascii_upper(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_lower(char32_t c) { return c >= 'a' && c <= 'z'; }
}  // namespace

bool is_letter_char(char32_t c) {
    if (c < 0x80) return is_ascii_upper(c) || is_ascii_lower(c);
    return u_isUAlphabetic(static_cast<UChar32>(c));
}
bool is_upper_char(char32_t c) { return c < 0x80 ? is_ascii_upper(c) : u_isUUppercase(static_cast<UChar32>(c)); }
bool is_lower_char(char32_t c) { return c < 0x80 ? is_ascii_lower(c) : u_isULowercase(static_cast<UChar32>(c)); }

bool is_numeric_char(char32_t c) {
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
           category == U_OTHER_NUMBER;
}

namespace {

// ASCII other than white space and control characters.
bool is_plain_ascii(char byte) { return byte > 0x20 && byte < 0x7F; }

}  // namespace

// Most text starts and ends with a plain ASCII character and has nothing to
// trim; only the rest walks the characters.
std::string_view trim_text(std::string_view text) {
    if (text.empty() || (is_plain_ascii(text.front()) && is_plain_ascii(text.back()))) return text;
    return quorvane::trim_unicode_white_space(text);
}

bool contains_letter(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (is_letter_char(next_code_point(text, pos))) return true;
    }
    return false;
}

float layout_width(const TextItem& item) {
    if (item.width > 0.0f) return item.width;
    return static_cast<float>(count_scalars(item.text)) * item.font_size * 0.5f;
}

}  // namespace folioscope

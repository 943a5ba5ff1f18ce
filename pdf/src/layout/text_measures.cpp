#include "layout/text_measures.hpp"

#include <unicode/uchar.h>

#include "core/unicode_text.hpp"

namespace folioscope {

std::size_t count_scalars(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos);
    return count;
}

// The ASCII characters are answered without ICU: in ASCII the Unicode
// properties hold for the letters A to Z (upper case) and a to z (lower
// case) only.
namespace {
// Without a drawn width, a character is taken as this fraction of the font
// size wide: an average advance for Latin text.
constexpr float kEstimatedCharWidth = 0.5f;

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

bool contains_letter(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (is_letter_char(next_code_point(text, pos))) return true;
    }
    return false;
}

float layout_width(const TextItem& item) {
    if (item.width > 0.0f) return item.width;
    return static_cast<float>(count_scalars(item.text)) * item.font_size * kEstimatedCharWidth;
}

void remove_marked_items(std::vector<TextItem>& items, const std::vector<bool>& marked) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (marked[i]) continue;
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
}

}  // namespace folioscope

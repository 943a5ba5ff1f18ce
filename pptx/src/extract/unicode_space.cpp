/*
 * Trims white space from both ends of UTF-8 text and finds its first word, returning views into
 * the caller's text without copying. Forward scans decode a unit and step over its length; the
 * backward scan first finds where the last unit starts, then decodes it the same way. A byte that
 * is neither ASCII nor the start of a complete two- or three-byte sequence counts as non-space.
 */
#include "extract/unicode_space.hpp"

#include <cstddef>
#include <cstdint>

namespace quorvane::pptx {
namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The code point that starts at `i` and its length in bytes. Only the
// sequences that can encode white space need decoding; anything else counts as
// one non-space unit.
struct Unit {
    char32_t code;
    std::size_t length;
};

// E3 80 80 gives 3 << 12 with zero low bits, which is 0x3000, length 3.
Unit unit_at(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    std::uint8_t b0 = byte(i);
    if (b0 < 0x80) return {b0, 1};
    if ((b0 & 0xE0) == 0xC0 && i + 1 < s.size() && (byte(i + 1) & 0xC0) == 0x80)
        return {static_cast<char32_t>(((b0 & 0x1F) << 6) | (byte(i + 1) & 0x3F)), 2};
    if ((b0 & 0xF0) == 0xE0 && i + 2 < s.size() && (byte(i + 1) & 0xC0) == 0x80 &&
        (byte(i + 2) & 0xC0) == 0x80)
        return {static_cast<char32_t>(((b0 & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) |
                                      (byte(i + 2) & 0x3F)),
                3};
    // The length of 1 keeps scans advancing, even through four-byte sequences.
    return {0xFFFD, 1};
}

// Start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view s, std::size_t end) {
    // Needs `end` above zero.
    std::size_t i = end - 1;
    for (int k = 0; k < 3 && i > 0 && (static_cast<std::uint8_t>(s[i]) & 0xC0) == 0x80; ++k) --i;
    return i;
}

std::size_t skip_space(std::string_view s, std::size_t i) {
    while (i < s.size()) {
        Unit u = unit_at(s, i);
        if (!is_white_space(u.code)) break;
        i += u.length;
    }
    return i;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = skip_space(text, 0);
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = previous_start(text, end);
        Unit u = unit_at(text, start);
        // The unit must reach `end` exactly. For C2 A0 80 the start found is 0 but the unit is 2
        // bytes long, so the stray 80 is kept.
        if (start + u.length != end || !is_white_space(u.code)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string_view first_unicode_word(std::string_view text) {
    std::size_t begin = skip_space(text, 0);
    std::size_t end = begin;
    while (end < text.size()) {
        Unit u = unit_at(text, end);
        if (is_white_space(u.code)) break;
        end += u.length;
    }
    return text.substr(begin, end - begin);
}

}  // namespace quorvane::pptx

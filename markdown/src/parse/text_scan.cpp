/*
 * Reads text by code point in both directions and builds the parser's white space, digit, number
 * and escaped pipe helpers on that. The forward reader is the base: the scanning loops step by the
 * length it returns, and the backward reader uses it to check its guess. A malformed byte has
 * length 1, so those loops always move on. The functions keep no state between calls.
 */
#include "parse/text_scan.hpp"

#include "markdown/parse_pieces.hpp"

#include <unicode/uchar.h>

#include "core/utf8.hpp"

namespace quorvane::markdown_parse {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

// An invalid sequence reads as one U+FFFD of one byte, so that scanning goes
// on at the next byte.
CodePoint code_point_at(std::string_view text, std::size_t pos) {
    const Utf8Sequence sequence = decode_utf8(text, pos);
    if (!sequence.valid) return {kReplacement, 1};
    return {sequence.code, sequence.length};
}

// Steps back over at most 3 continuation bytes, decodes forwards from there, and accepts the
// result only if it stops exactly at end. For the bytes C3 A9 and end 2, start becomes 0, the
// length is 2, and the two agree. Otherwise the last byte alone reads as U+FFFD. With end 0 the
// subtraction would wrap.
CodePoint code_point_before(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && is_utf8_continuation(text[start])) {
        --start;
    }
    const CodePoint candidate = code_point_at(text, start);
    if (start + candidate.length == end) return candidate;
    return {kReplacement, 1};
}

bool is_decimal_digit(char32_t c) {
    if (c < 0x80) return is_ascii_digit(c);
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

std::size_t skip_white_space(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const CodePoint cp = code_point_at(text, pos);
        if (!is_unicode_white_space(cp.value)) break;
        pos += cp.length;
    }
    return pos;
}

bool has_no_white_space(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const CodePoint cp = code_point_at(text, pos);
        if (is_unicode_white_space(cp.value)) return false;
        pos += cp.length;
    }
    return true;
}

// Digits of other scripts pass here, but read_decimal_u64 takes ASCII digits only, so a true
// result does not mean the number can be read.
bool is_decimal_digits(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t pos = 0; pos < text.size();) {
        const CodePoint cp = code_point_at(text, pos);
        if (!is_decimal_digit(cp.value)) return false;
        pos += cp.length;
    }
    return true;
}

// A text shorter than the prefix gives a shorter substr and so false.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::optional<std::uint64_t> read_decimal_u64(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!is_ascii_digit(static_cast<unsigned char>(c))) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying. With value 1844674407370955161 a digit 5 still
        // fits and gives the largest 64-bit number, while a digit 6 gives none.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace quorvane::markdown_parse

namespace quorvane {

// Only a backslash directly before a bar is removed. "a\|b\c" becomes "a|b\c", and a backslash at
// the end of the text is kept.
std::string unescape_pipes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') {
            out += '|';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace quorvane

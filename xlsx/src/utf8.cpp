#include "utf8.hpp"

#include <cstdint>
#include <cstring>

namespace quorvane::xlsx_utf8 {

namespace {

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence starting at `at`, or 0.
std::size_t sequence_length(const std::uint8_t* p, std::size_t left) {
    const std::uint8_t lead = p[0];
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint8_t second_min = 0x80, second_max = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) second_min = 0xA0;  // no overlong forms
        if (lead == 0xED) second_max = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) second_min = 0x90;
        if (lead == 0xF4) second_max = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (left < length) return 0;
    if (p[1] < second_min || p[1] > second_max) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(p[i])) return 0;
    }
    return length;
}

}  // namespace

bool is_ascii(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) high |= p[i];
    return (high & 0x8080808080808080ULL) == 0;
}

std::size_t utf8_valid_prefix(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i == text.size()) break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = sequence_length(p + i, text.size() - i);
        if (length == 0) return i;
        i += length;
    }
    return i;
}

}  // namespace quorvane::xlsx_utf8

namespace quorvane::xlsx_utf8 {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The white-space character (ASCII, or one of the few two- and three-byte
// ones) that starts at `p`, as its byte length; 0 when there is none.
std::size_t white_space_length_at(const std::uint8_t* p, std::size_t left) {
    if (p[0] < 0x80) return is_white_space(p[0]) ? 1 : 0;
    if (left >= 2 && p[0] == 0xC2) return is_continuation(p[1]) && is_white_space(p[1]) ? 2 : 0;
    if (left >= 3 && (p[0] == 0xE1 || p[0] == 0xE2 || p[0] == 0xE3)) {
        const char32_t c = static_cast<char32_t>(((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) |
                                                 (p[2] & 0x3Fu));
        return is_continuation(p[1]) && is_continuation(p[2]) && is_white_space(c) ? 3 : 0;
    }
    return 0;
}

// The byte length of the white-space character that ends at `end`, or 0.
std::size_t white_space_length_before(const std::uint8_t* begin, const std::uint8_t* end) {
    const std::size_t left = static_cast<std::size_t>(end - begin);
    if (left >= 1 && end[-1] < 0x80) return white_space_length_at(end - 1, 1);
    if (left >= 2 && end[-2] == 0xC2) return white_space_length_at(end - 2, 2);
    if (left >= 3) return white_space_length_at(end - 3, 3) == 3 ? 3 : 0;
    return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* end = begin + text.size();
    while (begin < end) {
        const std::size_t n = white_space_length_at(begin, static_cast<std::size_t>(end - begin));
        if (n == 0) break;
        begin += n;
    }
    while (end > begin) {
        const std::size_t n = white_space_length_before(begin, end);
        if (n == 0) break;
        end -= n;
    }
    return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

}  // namespace quorvane::xlsx_utf8

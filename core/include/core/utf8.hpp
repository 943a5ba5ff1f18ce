#pragma once
// UTF-8: the one decoder and encoder of the library. Well-formed means no
// overlong forms, no surrogates and nothing above U+10FFFF.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// One sequence read at a position. A well-formed one gives its code point
// and length; otherwise `valid` is false and `length` is the bytes of its
// longest well-formed prefix (at least 1), the part that a lossy reading
// replaces by one U+FFFD.
struct Utf8Sequence {
    char32_t code = 0;
    std::size_t length = 1;
    bool valid = false;
};

// `pos` must be inside `text`.
Utf8Sequence decode_utf8(std::string_view text, std::size_t pos);

// The code point at `pos` (inside `text`), advancing `pos` past it. A
// malformed sequence reads as U+FFFD of one byte, so that a scan goes on at
// the next byte.
inline char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    const Utf8Sequence sequence = decode_utf8(text, pos);
    if (!sequence.valid) {
        ++pos;
        return U'\uFFFD';
    }
    pos += sequence.length;
    return sequence.code;
}

// True for the bytes that continue a sequence (10xxxxxx), never its start.
inline bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The first and the last code point of `text`, decoded as `next_code_point`
// does; none for empty text.
inline std::optional<char32_t> first_code_point(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t pos = 0;
    return next_code_point(text, pos);
}
inline std::optional<char32_t> last_code_point(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t lead = text.size() - 1;
    while (lead > 0 && is_utf8_continuation(text[lead])) --lead;
    return next_code_point(text, lead);
}

// The number of code points of `text`, read as `next_code_point` reads
// them (a malformed byte counts one).
inline std::size_t count_code_points(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos);
    return count;
}

// The length of the longest prefix of `text` that is well-formed UTF-8.
std::size_t utf8_valid_prefix(std::string_view text);
inline bool is_valid_utf8(std::string_view text) { return utf8_valid_prefix(text) == text.size(); }

bool is_ascii(std::string_view text);

// The position of the first byte at or after `from` that is not ASCII (the
// size of `text` when there is none).
std::size_t first_non_ascii(std::string_view text, std::size_t from);

// Valid UTF-8 stays as it is; every invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The bytes of the UTF-8 encoding of one code point (1 to 4).
constexpr std::size_t utf8_length(char32_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// Writes the UTF-8 encoding of one code point at `out` and returns its
// length: the fast path of a loop that measured its text with `utf8_length`
// first and writes into room it made. `out` must hold `utf8_length(code)`
// bytes.
inline std::size_t encode_utf8(char32_t code, char* out) {
    const std::size_t length = utf8_length(code);
    switch (length) {
        case 1:
            out[0] = static_cast<char>(code);
            break;
        case 2:
            out[0] = static_cast<char>(0xC0 | (code >> 6));
            out[1] = static_cast<char>(0x80 | (code & 0x3F));
            break;
        case 3:
            out[0] = static_cast<char>(0xE0 | (code >> 12));
            out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (code & 0x3F));
            break;
        default:
            out[0] = static_cast<char>(0xF0 | (code >> 18));
            out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out[3] = static_cast<char>(0x80 | (code & 0x3F));
    }
    return length;
}

// Appends the UTF-8 encoding of one code point.
void append_utf8(std::string& out, char32_t code);

}  // namespace quorvane

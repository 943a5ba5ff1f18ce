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

// The length of the longest prefix of `text` that is well-formed UTF-8.
std::size_t utf8_valid_prefix(std::string_view text);
inline bool is_valid_utf8(std::string_view text) { return utf8_valid_prefix(text) == text.size(); }

bool is_ascii(std::string_view text);

// Valid UTF-8 stays as it is; every invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 encoding of one code point.
void append_utf8(std::string& out, char32_t code);

}  // namespace quorvane

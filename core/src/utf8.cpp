/*
 * Decodes, validates and repairs UTF-8. `decode_utf8` judges one sequence and says how many bytes
 * it covers, even when it is malformed; `utf8_valid_prefix` stops at the first bad sequence, while
 * `utf8_lossy` replaces it and goes on. Both jump over ASCII runs eight bytes at a time, so the
 * full decoder runs only on other bytes.
 */
#include "core/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace quorvane {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The position of the first byte at or after `i` that is not ASCII, skipping
// eight bytes at a time.
std::size_t skip_ascii(std::string_view text, std::size_t i) {
    while (i + 8 <= text.size()) {
        std::uint64_t word;
        // The copy allows a word to be read from any address, since the text need not be aligned.
        // Byte order does not matter because the mask is the same for each byte.
        std::memcpy(&word, text.data() + i, 8);
        if (word & kHighBits) break;
        i += 8;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

}  // namespace

// `pos` must lie inside the text, as the lead byte is read without a check. For a malformed
// sequence `length` counts the bytes accepted before the fault, so the offending byte is looked at
// again as a possible lead.
Utf8Sequence decode_utf8(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length;
    char32_t code;
    // The range of the second byte rules out overlong forms, surrogates and
    // code points above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {};
    }
    for (std::size_t k = 1; k < length; ++k) {
        // Text that ends inside a sequence is malformed too: a final 0xE2 0x82 is reported with
        // length 2 and becomes a single U+FFFD in `utf8_lossy`.
        if (pos + k >= text.size()) return {0, k, false};
        const unsigned char next = byte(pos + k);
        if (next < low || next > high) return {0, k, false};
        // Each following byte adds six bits: 0xE2 0x82 0xAC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (next & 0x3F);
        // Only the second byte has a narrowed range; those after it may be anything from 0x80 to
        // 0xBF.
        low = 0x80;
        high = 0xBF;
    }
    return {code, length, true};
}

// The result equals the text size exactly when the whole text is valid; otherwise it is the offset
// of the first malformed sequence.
std::size_t utf8_valid_prefix(std::string_view text) {
    std::size_t i = 0;
    while ((i = skip_ascii(text, i)) < text.size()) {
        const Utf8Sequence sequence = decode_utf8(text, i);
        if (!sequence.valid) return i;
        i += sequence.length;
    }
    return i;
}

std::size_t first_non_ascii(std::string_view text, std::size_t from) { return skip_ascii(text, from); }

// Gathers the bits of all bytes and tests them once at the end, without a branch per word. The
// leftover bytes land in the lowest byte of `high`, which the mask covers as well.
bool is_ascii(std::string_view text) {
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & kHighBits) == 0;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t ascii_end = skip_ascii(bytes, i);
        out.append(bytes.substr(i, ascii_end - i));
        i = ascii_end;
        if (i == bytes.size()) break;
        const Utf8Sequence sequence = decode_utf8(bytes, i);
        if (sequence.valid) {
            out.append(bytes.substr(i, sequence.length));
        } else {
            out += "\xEF\xBF\xBD";
        }
        // This step also moves past malformed input, so the length of an invalid sequence must not
        // be zero or the loop would never end.
        i += sequence.length;
    }
    return out;
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    char bytes[4];
    out.append(bytes, encode_utf8(code, bytes));
}

}  // namespace quorvane

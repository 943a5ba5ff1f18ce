/*
 * Checks text for pure ASCII and finds how far it is well-formed UTF-8. Both scans take eight
 * bytes at a time and test the top bit of each byte; the UTF-8 scan goes byte by byte, then
 * sequence by sequence, where a word holds anything else.
 */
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
        // Covers stray continuation bytes, the leads C0 and C1, which could only start overlong
        // forms, and F5 and above.
        return 0;
    }
    // Must come before p[1] is read, since the text may end inside a sequence.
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
    // Collects the bits of every byte, so one test at the end suffices; tail bytes land in the
    // lowest byte, which the mask covers too.
    std::uint64_t high = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        // memcpy avoids an unaligned read through a cast pointer.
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
        // The prefix ends before the broken sequence: "ab" followed by E2 82 gives 2.
        if (length == 0) return i;
        i += length;
    }
    return i;
}

}  // namespace quorvane::xlsx_utf8

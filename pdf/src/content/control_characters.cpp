#include "content/control_characters.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace folioscope {
namespace {

// U+0080-U+009F in UTF-8: this lead byte, then a byte in the range below.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9F;
constexpr unsigned char kDelete = 0x7F;

bool is_c0_or_delete(unsigned char byte) { return byte < 0x20 || byte == kDelete; }
bool is_white_space_control(unsigned char byte) { return byte >= '\t' && byte <= '\r'; }

// Whether a C1 control starts at `at`. 0xC2 is only ever a lead byte, so a
// match always lies on a character boundary.
bool c1_at(const std::string& text, std::size_t at) {
    if (static_cast<unsigned char>(text[at]) != kC1Lead || at + 1 >= text.size()) return false;
    const auto next = static_cast<unsigned char>(text[at + 1]);
    return next >= kC1First && next <= kC1Last;
}

// Eight bytes at once: whether any of them is below 0x20, is DEL or is the
// C1 lead byte, the bytes a control character starts with. A zero byte is
// found exactly by (v - 0x01..) & ~v & 0x80.., and a byte below 0x20 (among
// those below 0x80, which is all a byte below 0x20 can be) by
// (v - 0x20..) & ~v & 0x80..; DEL and the lead byte are zero bytes of the
// word XOR-ed with them.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

constexpr bool has_zero_byte(std::uint64_t v) { return ((v - kOnes) & ~v & kHighBits) != 0; }

constexpr bool word_may_start_control(std::uint64_t word) {
    return ((word - 0x20 * kOnes) & ~word & kHighBits) != 0 || has_zero_byte(word ^ (kDelete * kOnes)) ||
           has_zero_byte(word ^ (kC1Lead * kOnes));
}

bool holds_control(const std::string& text) {
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        if (word_may_start_control(word)) break;
    }
    for (; at < text.size(); ++at) {
        if (is_c0_or_delete(static_cast<unsigned char>(text[at])) || c1_at(text, at)) return true;
    }
    return false;
}

}  // namespace

std::string without_control_characters(std::string text) {
    if (!holds_control(text)) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (c1_at(text, at)) {
            ++at;  // both bytes of the code go
        } else if (is_white_space_control(byte)) {
            out += ' ';
        } else if (!is_c0_or_delete(byte)) {
            out += text[at];
        }
    }
    return out;
}

}  // namespace folioscope

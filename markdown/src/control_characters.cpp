#include "markdown/control_characters.hpp"

#include <cstdint>
#include <cstring>

namespace quorvane {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether any byte of the eight is below 0x20; exact for every byte value.
constexpr bool has_byte_below_space(std::uint64_t word) {
    return ((word - 0x20 * kOnes) & ~word & kHighBits) != 0;
}

bool is_removed_control(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n'; }
bool stands_for_space(unsigned char c) { return c == '\v' || c == '\f' || c == '\r'; }

// The position of the first control character to remove, or the size. Eight
// bytes are tested at once; only words holding a byte below 0x20 (a line
// feed, mostly) are looked at byte by byte.
std::size_t first_removed_control(const std::string& text) {
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        if (!has_byte_below_space(word)) continue;
        for (std::size_t i = at; i < at + sizeof word; ++i) {
            if (is_removed_control(static_cast<unsigned char>(text[i]))) return i;
        }
    }
    for (; at < text.size(); ++at) {
        if (is_removed_control(static_cast<unsigned char>(text[at]))) return at;
    }
    return text.size();
}

}  // namespace

void remove_control_characters(std::string& markdown) {
    std::size_t kept = first_removed_control(markdown);
    for (std::size_t at = kept; at < markdown.size(); ++at) {
        const auto c = static_cast<unsigned char>(markdown[at]);
        if (!is_removed_control(c)) markdown[kept++] = markdown[at];
        else if (stands_for_space(c)) markdown[kept++] = ' ';
    }
    markdown.resize(kept);
}

}  // namespace quorvane

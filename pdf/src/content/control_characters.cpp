#include "content/control_characters.hpp"

#include <algorithm>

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

bool holds_control(const std::string& text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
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

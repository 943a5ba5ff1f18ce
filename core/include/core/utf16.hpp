#pragma once
// UTF-16: the one decoder of the library. A surrogate pair (a high surrogate
// followed by a low one) joins into one character; a surrogate without its
// partner (a low one alone, a high one followed by anything but a low one or
// by nothing) becomes U+FFFD. The text is written as UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

constexpr bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool is_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The character of a surrogate pair; `high` and `low` must be one.
constexpr char32_t join_surrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Reads UTF-16 one unit at a time, for callers whose units come from
// something other than a byte string (hexadecimal digits, packed numbers).
class Utf16Decoder {
 public:
    // Appends what the unit completes; a high surrogate waits for the next.
    void append(char16_t unit, std::string& out);
    // Ends the text: a high surrogate still waiting becomes U+FFFD.
    void finish(std::string& out);

 private:
    char16_t pending_high_ = 0;
};

enum class ByteOrder : std::uint8_t { Big, Little };

// The text of the 16-bit units of `bytes`, two bytes each in `order`. A last
// odd byte is no unit and is not read: callers that count it as damage add
// their own U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, ByteOrder order);

}  // namespace quorvane

/*
 * Converts UTF-16 to UTF-8 one unit at a time. The decoder holds back a high surrogate until the
 * next unit shows whether it forms a pair, so `finish` must follow the last unit or a trailing one
 * would be lost. Unpaired surrogates become U+FFFD.
 */
#include "core/utf16.hpp"

#include "core/utf8.hpp"

namespace quorvane {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

}  // namespace

void Utf16Decoder::append(char16_t unit, std::string& out) {
    if (pending_high_ != 0) {
        const char32_t high = pending_high_;
        pending_high_ = 0;
        if (is_low_surrogate(unit)) {
            append_utf8(out, join_surrogates(high, unit));
            return;
        }
        // The held surrogate turned out to be unpaired. The current unit is still to be handled
        // and falls through, as it may itself open a new pair.
        append_utf8(out, replacement_character);
    }
    if (is_high_surrogate(unit)) {
        pending_high_ = unit;
        return;
    }
    append_utf8(out, is_surrogate(unit) ? replacement_character : char32_t{unit});
}

void Utf16Decoder::finish(std::string& out) {
    if (pending_high_ == 0) return;
    pending_high_ = 0;
    append_utf8(out, replacement_character);
}

std::string utf16_to_utf8(std::string_view bytes, ByteOrder order) {
    // The bytes 0x20 0xAC make 0x20AC in big-endian order, where the first byte is shifted by 8,
    // and 0xAC20 in little-endian order.
    const unsigned first_shift = order == ByteOrder::Big ? 8 : 0;
    const unsigned second_shift = 8 - first_shift;
    std::string out;
    out.reserve(bytes.size());
    Utf16Decoder decoder;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << first_shift |
                                                static_cast<unsigned char>(bytes[i + 1]) << second_shift);
        decoder.append(unit, out);
    }
    decoder.finish(out);
    return out;
}

}  // namespace quorvane

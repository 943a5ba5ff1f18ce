// UTF-16 transcoding and line-end normalisation of parts read for their text.
#include "opc/reader_text.hpp"

#include <cstdint>

#include "core/utf8.hpp"

namespace quorvane {
namespace {

enum class Utf16Order : std::uint8_t { None, Little, Big };

struct Utf16Start {
    Utf16Order order = Utf16Order::None;
    std::size_t skip = 0;  // bytes of the byte-order mark
};

Utf16Start detect_utf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return {Utf16Order::Little, 2};
    if (bytes.starts_with("\xFE\xFF")) return {Utf16Order::Big, 2};
    if (bytes.starts_with(std::string_view("<\0?\0", 4))) return {Utf16Order::Little, 0};
    if (bytes.starts_with(std::string_view("\0<\0?", 4))) return {Utf16Order::Big, 0};
    return {};
}

std::string transcode_utf16(std::string_view bytes, Utf16Start start) {
    auto unit_at = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return start.order == Utf16Order::Little ? (b << 8 | a) : (a << 8 | b);
    };
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    std::size_t i = start.skip;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t unit = unit_at(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unit_at(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? char32_t{0xFFFD} : unit);
    }
    if (i < bytes.size()) append_utf8(out, 0xFFFD);  // a trailing odd byte
    return out;
}

std::string normalise_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

}  // namespace

std::optional<std::string> reader_xml_text(std::string_view bytes) {
    std::optional<std::string> result;
    if (Utf16Start start = detect_utf16(bytes); start.order != Utf16Order::None) {
        result = transcode_utf16(bytes, start);
        bytes = *result;
    }
    if (bytes.find('\r') != std::string_view::npos) result = normalise_line_ends(bytes);
    return result;
}

}  // namespace quorvane

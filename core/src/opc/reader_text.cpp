// UTF-16 transcoding and line-end normalisation of parts read for their text.
#include "opc/reader_text.hpp"

#include <cstdint>

#include "core/utf16.hpp"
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
    // The explicit length keeps the embedded zero bytes. Built from the bare literal, the view
    // would stop at the first zero, leaving "<" here, which matches plain UTF-8 XML, and an empty
    // prefix on the next line, which matches everything.
    if (bytes.starts_with(std::string_view("<\0?\0", 4))) return {Utf16Order::Little, 0};
    if (bytes.starts_with(std::string_view("\0<\0?", 4))) return {Utf16Order::Big, 0};
    return {};
}

// The mark is removed first so that it does not turn into a U+FEFF character at the start of the
// text. The decoder reads whole pairs only, so an odd last byte is accounted for separately.
std::string transcode_utf16(std::string_view bytes, Utf16Start start) {
    bytes.remove_prefix(start.skip);
    std::string out = utf16_to_utf8(bytes, start.order == Utf16Order::Little ? ByteOrder::Little : ByteOrder::Big);
    if (bytes.size() % 2 != 0) append_utf8(out, 0xFFFD);  // a trailing odd byte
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
        // The LF of a CR LF pair is consumed with its CR, so "a\r\r\nb" becomes "a\n\nb".
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

}  // namespace

std::optional<std::string> reader_xml_text(std::string_view bytes) {
    std::optional<std::string> result;
    if (Utf16Start start = detect_utf16(bytes); start.order != Utf16Order::None) {
        result = transcode_utf16(bytes, start);
        // From here on `bytes` views the transcoded string. The normaliser builds a separate
        // string before `result` is assigned, so the view stays valid for as long as it is read.
        bytes = *result;
    }
    if (bytes.find('\r') != std::string_view::npos) result = normalise_line_ends(bytes);
    return result;
}

}  // namespace quorvane

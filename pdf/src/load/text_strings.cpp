/*
 * Turns the raw bytes of PDF strings into UTF-8, with a leading byte-order mark choosing the
 * decoder, and hands out the elements of array objects.
 */
#include "load/text_strings.hpp"

#include "core/utf16.hpp"
#include "core/utf8.hpp"
#include "encodings/standard_encodings.hpp"

namespace folioscope {

std::string utf16be_to_utf8(std::string_view bytes) {
    return quorvane::utf16_to_utf8(bytes, quorvane::ByteOrder::Big);
}

std::string decode_text_string(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return utf16be_to_utf8(bytes.substr(2));
    if (bytes.starts_with("\xEF\xBB\xBF")) return quorvane::utf8_lossy(bytes.substr(3));
    std::string out;
    out.reserve(bytes.size());
    for (char byte : bytes) {
        // Without the cast, bytes from 0x80 up would turn negative where char is signed.
        const auto code = decode_standard(StandardEncoding::PdfDoc, static_cast<unsigned char>(byte));
        quorvane::append_utf8(out, code.value_or(char32_t{0xFFFD}));
    }
    return out;
}

std::optional<std::vector<Object>> resolve_array(const Document&, const Object& object) {
    if (!object.is_array()) return std::nullopt;
    return object.items();
}

}  // namespace folioscope

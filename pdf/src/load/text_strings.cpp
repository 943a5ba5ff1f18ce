#include "load/text_strings.hpp"

#include "core/utf8.hpp"
#include "encodings/standard_encodings.hpp"

namespace folioscope {

std::string utf16be_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    auto unit_at = [&](std::size_t i) {
        return static_cast<char32_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = unit_at(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit_at(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                quorvane::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        quorvane::append_utf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? char32_t{0xFFFD} : unit);
    }
    return out;
}

std::string decode_text_string(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return utf16be_to_utf8(bytes.substr(2));
    if (bytes.starts_with("\xEF\xBB\xBF")) return quorvane::utf8_lossy(bytes.substr(3));
    std::string out;
    out.reserve(bytes.size());
    for (char byte : bytes) {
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

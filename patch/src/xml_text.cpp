#include "patch/xml_text.hpp"
#include "core/unicode_text.hpp"
#include "core/xml.hpp"

#include <cstdint>
#include <optional>

namespace quorvane::patch {

namespace {

// Bytes of a code point that XML 1.0 cannot hold, starting at text[i]; 0 when
// the character there is allowed.
std::size_t disallowed_length(std::string_view text, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20) return (c == '\t' || c == '\n' || c == '\r') ? 0 : 1;
    // U+FFFE and U+FFFF: EF BF BE / EF BF BF.
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
        return 3;
    }
    return 0;
}

bool allowed_in_xml(std::uint32_t cp) {
    if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    return cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
}

// Decodes the reference starting with "&" at text[i]: appends its value and
// returns its length, or returns 0 when it is not one we decode (a reference
// to a character XML 1.0 cannot hold stays as written).
std::size_t decode_reference(std::string_view text, std::size_t i, std::string& out) {
    // References are short; looking further would make a text full of
    // ampersands cost quadratic time.
    std::size_t semicolon = text.substr(i + 1, 12).find(';');
    if (semicolon == std::string_view::npos) return 0;
    semicolon += i + 1;
    std::optional<char32_t> code = xml::reference_code_point(text.substr(i + 1, semicolon - i - 1));
    if (!code || !allowed_in_xml(*code)) return 0;
    append_utf8(out, *code);
    return semicolon - i + 1;
}

void unescape_into(std::string_view text, std::string& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, amp - i));
        std::size_t length = decode_reference(text, amp, out);
        if (length == 0) {
            out += '&';
            length = 1;
        }
        i = amp + length;
    }
}

constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";

}  // namespace

std::string escape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if (std::size_t skip = disallowed_length(text, i)) {
                    i += skip;
                    continue;
                }
                out += c;
        }
        ++i;
    }
    return out;
}

std::string unescape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    unescape_into(text, out);
    return out;
}

std::optional<std::string> decode_element_text(std::string_view content) {
    std::string out;
    out.reserve(content.size());
    std::size_t i = 0;
    while (i < content.size()) {
        std::size_t lt = content.find('<', i);
        if (lt == std::string_view::npos) {
            unescape_into(content.substr(i), out);
            break;
        }
        unescape_into(content.substr(i, lt - i), out);
        if (content.substr(lt, kCdataOpen.size()) != kCdataOpen) return std::nullopt;
        std::size_t body = lt + kCdataOpen.size();
        std::size_t close = content.find(kCdataClose, body);
        if (close == std::string_view::npos) return std::nullopt;
        out.append(content.substr(body, close - body));
        i = close + kCdataClose.size();
    }
    return out;
}

}  // namespace quorvane::patch

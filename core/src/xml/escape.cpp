// The XML text and attribute escapes.
#include <array>
#include <cstdint>

#include "core/xml_escape.hpp"

namespace quorvane {
namespace {

// What a byte becomes: itself (null), a replacement, or nothing (dropped).
struct Replacement {
    std::string_view text;
    bool drop = false;
    bool special() const { return drop || !text.empty(); }
};

using EscapeTable = std::array<Replacement, 256>;

constexpr EscapeTable make_table(bool attribute) {
    EscapeTable table{};
    for (int c = 0; c < 0x20; ++c) table[c].drop = c != '\t' && c != '\n' && c != '\r';
    table['&'].text = "&amp;";
    table['<'].text = "&lt;";
    table['>'].text = "&gt;";
    if (attribute) {
        table['"'].text = "&quot;";
        table['\''].text = "&apos;";
    }
    table[0xEF].text = "\xEF";  // lead byte of U+FFFE and U+FFFF: looked at closely
    return table;
}

constexpr EscapeTable attribute_table = make_table(true);
constexpr EscapeTable text_table = make_table(false);

bool is_noncharacter_at(std::string_view text, std::size_t i) {
    return i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
           (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF);
}

void append_escaped(std::string& out, std::string_view text, const EscapeTable& table) {
    out.reserve(out.size() + text.size());
    std::size_t plain_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Replacement& r = table[static_cast<unsigned char>(text[i])];
        if (!r.special()) continue;
        out.append(text, plain_start, i - plain_start);
        plain_start = i + 1;
        if (r.drop) continue;
        if (static_cast<unsigned char>(text[i]) == 0xEF) {
            if (is_noncharacter_at(text, i)) {
                i += 2;
                plain_start = i + 1;
            } else {
                plain_start = i;  // an ordinary character: copy it with the rest
            }
            continue;
        }
        out.append(r.text);
    }
    out.append(text, plain_start, text.size() - plain_start);
}

}  // namespace

void append_escaped_xml_attr(std::string& out, std::string_view text) { append_escaped(out, text, attribute_table); }
void append_escaped_xml_text(std::string& out, std::string_view text) { append_escaped(out, text, text_table); }

std::string escape_xml_attr(std::string_view text) {
    std::string out;
    append_escaped_xml_attr(out, text);
    return out;
}

std::string escape_xml_text(std::string_view text) {
    std::string out;
    append_escaped_xml_text(out, text);
    return out;
}

}  // namespace quorvane

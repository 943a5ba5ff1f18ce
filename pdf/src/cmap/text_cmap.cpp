// The lenient text CMap readers. The text is searched for section keywords;
// inside a section, entries are read as hex tokens between angle brackets
// (and decimal CIDs). Nothing is reported: bad entries are dropped, bad
// sections cut short.
#include "cmap/text_cmap.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "cmap/cmap_limits.hpp"
#include "core/hex_digit.hpp"
#include "core/limits.hpp"
#include "core/unicode_text.hpp"
#include "core/utf16.hpp"
#include "core/utf8.hpp"

namespace folioscope {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Byte length of the white-space character at `pos`, or 0.
std::size_t white_space_at(std::string_view text, std::size_t pos) {
    std::size_t next = pos;
    return quorvane::is_unicode_white_space(quorvane::next_code_point(text, next)) ? next - pos : 0;
}

std::size_t skip_white_space(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const std::size_t length = white_space_at(text, pos);
        if (length == 0) break;
        pos += length;
    }
    return pos;
}

// Optional "+" and one or more hex digits, the value at most `max`.
std::optional<std::uint64_t> hex_number(std::string_view digits, std::uint64_t max) {
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = quorvane::hex_digit_value(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > max) return std::nullopt;
    }
    return value;
}

// Optional "+" and decimal digits, at most 65535.
std::optional<std::uint16_t> decimal_cid(std::string_view digits) {
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 0xFFFF) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// Reads the sections between each `begin` keyword and the next `end`
// keyword; a begin without an end stops the stage.
template <typename ReadContent>
void for_each_section(std::string_view text, std::string_view begin, std::string_view end, ReadContent&& read) {
    std::size_t pos = 0;
    while (true) {
        const std::size_t start = text.find(begin, pos);
        if (start == npos) return;
        const std::size_t content_start = start + begin.size();
        const std::size_t stop = text.find(end, content_start);
        if (stop == npos) return;
        if (!read(text.substr(content_start, stop - content_start))) return;
        pos = stop;
    }
}

// The cursor over one section's content.
struct Section {
    std::string_view content;
    std::size_t pos = 0;

    bool at_end() const { return pos >= content.size(); }
    char peek() const { return content[pos]; }
    void skip_white_space() { pos = folioscope::skip_white_space(content, pos); }

    // After "<": the text up to the next ">" (or the end), consuming the ">".
    std::string_view bracket_token() {
        ++pos;
        const std::size_t close = content.find('>', pos);
        const std::size_t stop = close == npos ? content.size() : close;
        const std::string_view token = content.substr(pos, stop - pos);
        pos = close == npos ? content.size() : close + 1;
        return token;
    }

    // The run of characters up to the next white space (or the end).
    std::string_view word() {
        const std::size_t start = pos;
        while (pos < content.size() && white_space_at(content, pos) == 0) quorvane::next_code_point(content, pos);
        return content.substr(start, pos - start);
    }

    // After white space, the next "<...>" token; none where the content ends
    // or anything else follows.
    std::optional<std::string_view> next_bracket_token() {
        skip_white_space();
        if (at_end() || peek() != '<') return std::nullopt;
        return bracket_token();
    }

    void skip_past(char c) {
        const std::size_t at = content.find(c, pos);
        pos = at == npos ? content.size() : at + 1;
    }
};

// The lengths of the source tokens of the entries read: whether any was
// recorded and whether all were at most two bytes.
struct SourceLengths {
    bool any = false;
    bool all_short = true;

    void record(std::string_view token) {
        const std::size_t length = quorvane::trim(token).size();
        if (length == 0) return;
        any = true;
        all_short = all_short && length <= 2;
    }
    std::uint8_t width_without_code_space() const { return any && all_short ? 1 : 2; }
};

// The width in bytes of the first code-space section's last token with a hex
// digit: (digits + 1) / 2.
std::optional<std::uint8_t> code_space_width(std::string_view text) {
    const std::size_t start = text.find("begincodespacerange");
    if (start == npos) return std::nullopt;
    const std::size_t content_start = start + std::string_view("begincodespacerange").size();
    const std::size_t stop = text.find("endcodespacerange", content_start);
    if (stop == npos) return std::nullopt;
    std::optional<std::size_t> width;
    std::size_t digits = 0;
    bool open = false;
    for (std::size_t i = content_start; i < stop; ++i) {
        const char c = text[i];
        if (c == '<') {
            open = true;
            digits = 0;
        } else if (c == '>' && open) {
            if (digits > 0) width = (digits + 1) / 2;
            open = false;
        } else if (open && quorvane::hex_digit_value(c) >= 0) {
            ++digits;
        }
    }
    if (!width) return std::nullopt;
    return static_cast<std::uint8_t>(std::min<std::size_t>(*width, std::numeric_limits<std::uint8_t>::max()));
}

// The "usecmap" parent: the first line on which "usecmap" follows a token
// that begins with "/".
std::optional<std::string> usecmap_name(std::string_view text) {
    std::size_t line_start = 0;
    while (line_start <= text.size()) {
        const std::size_t line_end = std::min(text.find('\n', line_start), text.size());
        const std::string_view line = text.substr(line_start, line_end - line_start);
        std::string_view previous;
        std::size_t pos = skip_white_space(line, 0);
        while (pos < line.size()) {
            Section words{line, pos};
            const std::string_view token = words.word();
            if (token == "usecmap" && previous.starts_with('/')) return std::string(previous.substr(1));
            previous = token;
            pos = skip_white_space(line, words.pos);
        }
        if (line_end == text.size()) break;
        line_start = line_end + 1;
    }
    return std::nullopt;
}

// The "<first> <last>" tokens that open a range entry, the first recorded in
// `lengths`; none where the section ends before both.
std::optional<std::pair<std::string_view, std::string_view>> next_range_tokens(Section& section,
                                                                               SourceLengths& lengths) {
    const auto first = section.next_bracket_token();
    if (!first) return std::nullopt;
    lengths.record(*first);
    const auto last = section.next_bracket_token();
    if (!last) return std::nullopt;
    return std::pair{*first, *last};
}

// bfchar: <code> <text> pairs.
bool read_bfchar_section(Section section, ToUnicodeMap& map, SourceLengths& lengths) {
    while (true) {
        const auto source = section.next_bracket_token();
        if (!source) return true;
        lengths.record(*source);
        const auto destination = section.next_bracket_token();
        if (!destination) return true;
        const auto code = parse_hex_u16(*source);
        auto text = parse_hex_utf16_text(*destination);
        if (code && text) map.chars.set(*code, *text);
    }
}

// A bfrange array: one destination string per code from `first` on.
// Returns false when the section ends inside the array.
bool read_bfrange_array(Section& section, std::uint16_t first, std::uint16_t last, ToUnicodeMap& map) {
    std::uint16_t code = first;
    while (true) {
        section.skip_white_space();
        if (section.at_end()) return false;
        if (section.peek() == ']') {
            ++section.pos;
            return true;
        }
        if (section.peek() != '<') return false;
        if (auto text = parse_hex_utf16_text(section.bracket_token())) map.chars.set(code, *text);
        if (code >= last) {
            section.skip_past(']');
            return true;
        }
        ++code;
    }
}

// A range destination: one number, or a UTF-16 surrogate pair for a
// character beyond the basic plane.
std::optional<std::uint32_t> range_destination(std::string_view token) {
    const auto value = hex_number(quorvane::trim(token), 0xFFFFFFFF);
    if (!value) return std::nullopt;
    const std::uint32_t high = static_cast<std::uint32_t>(*value >> 16);
    const std::uint32_t low = static_cast<std::uint32_t>(*value & 0xFFFF);
    if (quorvane::is_high_surrogate(high) && quorvane::is_low_surrogate(low)) {
        return quorvane::join_surrogates(high, low);
    }
    return static_cast<std::uint32_t>(*value);
}

// bfrange: <first> <last> then <destination> or [<text> ...].
bool read_bfrange_section(Section section, ToUnicodeMap& map, SourceLengths& lengths) {
    while (true) {
        const auto tokens = next_range_tokens(section, lengths);
        if (!tokens) return true;
        const auto [first_token, last_token] = *tokens;
        section.skip_white_space();
        if (section.at_end()) return true;
        const auto first = parse_hex_u16(first_token);
        const auto last = parse_hex_u16(last_token);
        if (section.peek() == '<') {
            const auto destination = range_destination(section.bracket_token());
            if (first && last && destination) map.ranges.push_back({*first, *last, *destination});
        } else if (section.peek() == '[') {
            ++section.pos;
            if (!first || !last) {
                section.skip_past(']');
                continue;
            }
            if (!read_bfrange_array(section, *first, *last, map)) return true;
        } else {
            return true;
        }
    }
}

// cidchar: <code> cid.
bool read_cidchar_section(Section section, CidCMap& map, SourceLengths& lengths) {
    while (true) {
        const auto code_token = section.next_bracket_token();
        if (!code_token) return true;
        lengths.record(*code_token);
        section.skip_white_space();
        const auto code = parse_hex_u16(*code_token);
        const auto cid = decimal_cid(section.word());
        if (code && cid) map.cids.set(*code, *cid);
    }
}

// cidrange: <first> <last> cid, expanded code by code within the budget of
// expanded codes; past it the stage stops.
bool read_cidrange_section(Section section, CidCMap& map, SourceLengths& lengths, std::uint64_t& expanded) {
    while (true) {
        const auto tokens = next_range_tokens(section, lengths);
        if (!tokens) return true;
        const auto [first_token, last_token] = *tokens;
        section.skip_white_space();
        const auto start = decimal_cid(section.word());
        const auto first = parse_hex_u16(first_token);
        const auto last = parse_hex_u16(last_token);
        if (!first || !last || !start || *first > *last) continue;
        expanded += std::uint64_t{*last} - *first + 1;
        if (expanded > cmap_limits::cid_range_codes) return false;
        std::uint32_t cid = *start;
        for (std::uint32_t code = *first; code <= *last; ++code) {
            map.cids.set(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(cid));
            if (cid < 0xFFFF) ++cid;
        }
    }
}

// The next UTF-16 unit of a hex token from `pos` on, four digits each; a
// group of four that is no hex number is passed over.
std::optional<char16_t> next_utf16_unit(std::string_view token, std::size_t& pos) {
    for (; pos + 4 <= token.size(); pos += 4) {
        if (const auto unit = hex_number(token.substr(pos, 4), 0xFFFF)) {
            pos += 4;
            return static_cast<char16_t>(*unit);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint16_t> parse_hex_u16(std::string_view token) {
    const auto value = hex_number(quorvane::trim(token), 0xFFFF);
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

std::optional<std::string> parse_hex_utf16_text(std::string_view token) {
    token = quorvane::trim(token);
    // A destination string holds at most 512 bytes (256 UTF-16 units, four
    // hex digits each); the rest of a longer one is not read.
    token = token.substr(0, quorvane::limits::pdf_tounicode_destination_bytes * 2);
    std::size_t pos = 0;
    std::string text;
    quorvane::Utf16Decoder decoder;
    while (const auto unit = next_utf16_unit(token, pos)) decoder.append(*unit, text);
    decoder.finish(text);
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<ToUnicodeMap> parse_tounicode_cmap(std::string_view bytes, const BcmapsDir& bcmaps) {
    const std::string text = quorvane::utf8_lossy(bytes);
    const auto code_space = code_space_width(text);
    const auto parent = usecmap_name(text);
    ToUnicodeMap map;
    SourceLengths lengths;
    for_each_section(text, "beginbfchar", "endbfchar",
                     [&](std::string_view content) { return read_bfchar_section({content}, map, lengths); });
    for_each_section(text, "beginbfrange", "endbfrange",
                     [&](std::string_view content) { return read_bfrange_section({content}, map, lengths); });
    if (map.chars.empty() && map.ranges.empty()) return std::nullopt;
    map.code_width = code_space && *code_space != 2 ? *code_space : lengths.width_without_code_space();
    sort_ranges(map.ranges);
    if (parent) {
        if (auto parent_map = load_usecmap(*parent, bcmaps)) return merge_cmap_entries(std::move(*parent_map), std::move(map));
    }
    return map;
}

std::optional<CidCMap> parse_cid_cmap(std::string_view bytes) {
    const std::string text = quorvane::utf8_lossy(bytes);
    const auto code_space = code_space_width(text);
    CidCMap map;
    SourceLengths lengths;
    std::uint64_t expanded = 0;
    for_each_section(text, "begincidchar", "endcidchar",
                     [&](std::string_view content) { return read_cidchar_section({content}, map, lengths); });
    for_each_section(text, "begincidrange", "endcidrange", [&](std::string_view content) {
        return read_cidrange_section({content}, map, lengths, expanded);
    });
    if (map.cids.empty()) return std::nullopt;
    map.code_width = code_space ? *code_space : lengths.width_without_code_space();
    return map;
}

}  // namespace folioscope

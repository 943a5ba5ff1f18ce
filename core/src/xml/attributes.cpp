// Lazy attribute parsing of a start tag, tolerant of malformed attributes.
#include <array>
#include <cstdint>

#include "core/xml.hpp"

namespace quorvane::xml {
namespace {

// Repeats of an earlier name are looked for among this many attributes of a
// tag; past it attributes are yielded unchecked, so that a hostile tag with
// very many attributes costs linear time.
constexpr std::uint32_t kDuplicateCheckWindow = 64;

enum AttributeByteClass : std::uint8_t { kSpace = 1, kQuote = 2, kNameEnd = 4 };

constexpr std::array<std::uint8_t, 256> make_attribute_classes() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned char c : {' ', '\t', '\r', '\n'}) table[c] = kSpace | kNameEnd;
    for (unsigned char c : {'"', '\''}) table[c] = kQuote | kNameEnd;
    table[static_cast<unsigned char>('=')] = kNameEnd;
    return table;
}
constexpr std::array<std::uint8_t, 256> attribute_classes = make_attribute_classes();

inline bool is_space(char c) { return (attribute_classes[static_cast<unsigned char>(c)] & kSpace) != 0; }
inline bool is_quote(char c) { return (attribute_classes[static_cast<unsigned char>(c)] & kQuote) != 0; }
inline bool ends_name(char c) { return (attribute_classes[static_cast<unsigned char>(c)] & kNameEnd) != 0; }

std::size_t skip_spaces(std::string_view text, std::size_t i) {
    while (i < text.size() && is_space(text[i])) ++i;
    return i;
}

// Moves past a stray token that cannot start an attribute: a quoted run as a
// whole, anything else one byte at a time.
std::size_t skip_stray(std::string_view text) {
    if (is_quote(text[0])) {
        std::size_t close = text.find(text[0], 1);
        return close == std::string_view::npos ? text.size() : close + 1;
    }
    return 1;
}

// Reads the next well-formed attribute from `rest`, skipping malformed ones.
// False when none is left.
bool scan_attribute(std::string_view& rest, Attribute& out) {
    for (;;) {
        std::size_t i = skip_spaces(rest, 0);
        rest.remove_prefix(i);
        if (rest.empty()) return false;
        std::size_t name_end = 0;
        while (name_end < rest.size() && !ends_name(rest[name_end])) ++name_end;
        if (name_end == 0) {
            rest.remove_prefix(skip_stray(rest));
            continue;
        }
        std::size_t j = skip_spaces(rest, name_end);
        if (j >= rest.size() || rest[j] != '=') {  // a name without a value
            rest.remove_prefix(name_end);
            continue;
        }
        j = skip_spaces(rest, j + 1);
        if (j >= rest.size()) {
            rest = {};
            return false;
        }
        if (!is_quote(rest[j])) {  // unquoted value: drop it up to the next space
            while (j < rest.size() && !is_space(rest[j])) ++j;
            rest.remove_prefix(j);
            continue;
        }
        std::size_t close = j + 1;
        while (close < rest.size() && rest[close] != rest[j]) ++close;
        if (close == rest.size()) {  // unterminated value ends the tag's attributes
            rest = {};
            return false;
        }
        out.name = rest.substr(0, name_end);
        out.raw_value = rest.substr(j + 1, close - j - 1);
        rest.remove_prefix(close + 1);
        return true;
    }
}

}  // namespace

AttributeIterator::AttributeIterator(std::string_view attribute_text)
    : all_(attribute_text), rest_(attribute_text), at_end_(false) {
    advance();
}

AttributeIterator& AttributeIterator::operator++() {
    advance();
    return *this;
}

void AttributeIterator::advance() {
    while (scan_attribute(rest_, current_)) {
        ++seen_;
        if (repeats_earlier_name()) continue;
        return;
    }
    at_end_ = true;
    rest_ = {};
}

bool AttributeIterator::repeats_earlier_name() const {
    if (seen_ <= 1 || seen_ > kDuplicateCheckWindow) return false;
    std::string_view scan = all_;
    Attribute earlier;
    while (scan_attribute(scan, earlier) && earlier.name.data() < current_.name.data()) {
        if (earlier.name == current_.name) return true;
    }
    return false;
}

std::optional<std::string_view> Event::raw_attribute(std::string_view local) const {
    std::string_view rest = attribute_text;
    Attribute attribute;
    while (scan_attribute(rest, attribute)) {
        if (same_bytes(xml::local_name(attribute.name), local)) return attribute.raw_value;
    }
    return std::nullopt;
}

std::optional<std::string_view> Event::raw_attribute_qualified(std::string_view qualified) const {
    std::string_view rest = attribute_text;
    Attribute attribute;
    while (scan_attribute(rest, attribute)) {
        if (attribute.name == qualified) return attribute.raw_value;
    }
    return std::nullopt;
}

std::string decode_attribute_value(std::string_view raw) {
    if (is_valid_utf8(raw)) {
        if (auto value = unescape(raw)) return std::move(*value);
    }
    return utf8_lossy(raw);
}

std::optional<std::string> attribute_by_local_name(const Event& tag, std::string_view local) {
    std::optional<std::string_view> raw = tag.raw_attribute(local);
    if (!raw) return std::nullopt;
    return decode_attribute_value(*raw);
}

}  // namespace quorvane::xml

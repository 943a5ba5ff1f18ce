// The XML pull tokenizer: one pass over the input, no copies, no recursion.
#include <array>
#include <cstring>
#include <string>

#include "core/limits.hpp"
#include "core/xml.hpp"

namespace quorvane::xml {
namespace {

// Byte classes. A tag name ends at white space, "/" or ">"; the scan for the
// end of a tag stops only at ">" and the two quote characters.
enum ByteClass : std::uint8_t {
    kSpace = 1,      // space, tab, CR, LF
    kNameEnd = 2,    // white space, "/", ">"
    kTagSpecial = 4, // ">", '"', "'"
};

constexpr std::array<std::uint8_t, 256> make_byte_classes() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned char c : {' ', '\t', '\r', '\n'}) table[c] |= kSpace | kNameEnd;
    table[static_cast<unsigned char>('/')] |= kNameEnd;
    table[static_cast<unsigned char>('>')] |= kNameEnd | kTagSpecial;
    table[static_cast<unsigned char>('"')] |= kTagSpecial;
    table[static_cast<unsigned char>('\'')] |= kTagSpecial;
    return table;
}
constexpr std::array<std::uint8_t, 256> byte_classes = make_byte_classes();

inline bool has_class(char c, ByteClass cls) {
    return (byte_classes[static_cast<unsigned char>(c)] & cls) != 0;
}

std::string_view trim_space(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && has_class(text[begin], kSpace)) ++begin;
    while (end > begin && has_class(text[end - 1], kSpace)) --end;
    return text.substr(begin, end - begin);
}

std::string at_position(std::string message, std::size_t at) {
    message += " at position ";
    message += std::to_string(at);
    return message;
}

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string_view local_name(std::string_view qualified_name) {
    std::size_t cut = qualified_name.rfind(':');
    if (cut == std::string_view::npos) cut = qualified_name.rfind('}');
    return cut == std::string_view::npos ? qualified_name : qualified_name.substr(cut + 1);
}

Tokenizer::Tokenizer(std::string_view input, Options options) : input_(input), options_(options) {
    if (input_.starts_with("\xEF\xBB\xBF")) position_ = 3;
}

std::unexpected<XmlError> Tokenizer::fail(std::string message, std::size_t at) {
    error_ = XmlError{at_position(std::move(message), at), at};
    position_ = input_.size();
    return std::unexpected(*error_);
}

std::expected<Event, XmlError> Tokenizer::next() {
    if (error_) return std::unexpected(*error_);
    Event event;
    while (position_ < input_.size()) {
        if (input_[position_] != '<') {
            if (read_text(event)) return event;
            continue;
        }
        auto produced = read_markup(event);
        if (!produced) return std::unexpected(produced.error());
        if (*produced) return event;
    }
    return Event{};
}

bool Tokenizer::read_text(Event& out) {
    const char* begin = input_.data() + position_;
    const void* lt = std::memchr(begin, '<', input_.size() - position_);
    std::size_t end = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - input_.data()) : input_.size();
    std::string_view raw = input_.substr(position_, end - position_);
    position_ = end;
    std::string_view text = options_.trim_text ? trim_space(raw) : raw;
    if (text.empty()) return false;
    out.kind = EventKind::Text;
    out.text = text;
    out.raw = raw;
    return true;
}

std::expected<bool, XmlError> Tokenizer::read_markup(Event& out) {
    if (position_ + 1 >= input_.size()) return fail("unexpected end of input after '<'", position_);
    switch (input_[position_ + 1]) {
        case '/': return read_end_tag(out);
        case '!': return read_bang(out);
        case '?': return skip_until("?>", "processing instruction");
        default: return read_start_tag(out);
    }
}

std::expected<bool, XmlError> Tokenizer::read_start_tag(Event& out) {
    const std::size_t start = position_;
    const std::size_t size = input_.size();
    std::size_t p = start + 1;
    while (p < size && !has_class(input_[p], kNameEnd)) ++p;
    if (p == start + 1) return fail("expected an element name after '<'", start);
    const std::size_t name_end = p;
    while (p < size) {
        while (p < size && !has_class(input_[p], kTagSpecial)) ++p;
        if (p == size || input_[p] == '>') break;
        const void* close = std::memchr(input_.data() + p + 1, input_[p], size - p - 1);
        if (!close) return fail("unclosed attribute value in start tag", start);
        p = static_cast<std::size_t>(static_cast<const char*>(close) - input_.data()) + 1;
    }
    if (p >= size) return fail("unclosed start tag", start);
    const bool self_closing = p > name_end && input_[p - 1] == '/';
    const std::size_t attributes_end = self_closing ? p - 1 : p;
    out.kind = EventKind::StartTag;
    out.self_closing = self_closing;
    out.name = input_.substr(start + 1, name_end - start - 1);
    out.attribute_text = input_.substr(name_end, attributes_end - name_end);
    out.raw = input_.substr(start, p + 1 - start);
    position_ = p + 1;
    if (!self_closing) {
        if (depth_ >= limits::xml_depth) return fail("elements nested too deeply", start);
        ++depth_;
        if (options_.check_end_names) open_names_.push_back(out.name);
    }
    return true;
}

std::expected<bool, XmlError> Tokenizer::read_end_tag(Event& out) {
    const std::size_t start = position_;
    const void* gt = std::memchr(input_.data() + start, '>', input_.size() - start);
    if (!gt) return fail("unclosed end tag", start);
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(gt) - input_.data());
    std::string_view name = trim_space(input_.substr(start + 2, end - start - 2));
    if (options_.check_end_names) {
        if (open_names_.empty())
            return fail("unexpected end tag </" + std::string(name) + ">", start);
        if (open_names_.back() != name)
            return fail("mismatched end tag: expected </" + std::string(open_names_.back()) + ">, found </" +
                            std::string(name) + ">",
                        start);
        open_names_.pop_back();
    }
    if (depth_ > 0) --depth_;
    out.kind = EventKind::EndTag;
    out.name = name;
    out.raw = input_.substr(start, end + 1 - start);
    position_ = end + 1;
    return true;
}

std::expected<bool, XmlError> Tokenizer::read_bang(Event& out) {
    std::string_view rest = input_.substr(position_);
    if (rest.starts_with("<!--")) {
        std::size_t end = input_.find("-->", position_ + 4);
        if (end == std::string_view::npos) return fail("unclosed comment", position_);
        position_ = end + 3;
        return false;
    }
    if (rest.starts_with("<![CDATA[")) {
        std::size_t end = input_.find("]]>", position_ + 9);
        if (end == std::string_view::npos) return fail("unclosed CDATA section", position_);
        out.kind = EventKind::CData;
        out.text = input_.substr(position_ + 9, end - position_ - 9);
        out.raw = input_.substr(position_, end + 3 - position_);
        position_ = end + 3;
        return true;
    }
    if (starts_with_ascii_nocase(rest, "<!DOCTYPE")) return skip_doctype();
    return fail("unknown markup after '<!'", position_);
}

std::expected<bool, XmlError> Tokenizer::skip_until(std::string_view terminator, const char* what) {
    std::size_t end = input_.find(terminator, position_ + 2);
    if (end == std::string_view::npos) return fail(std::string("unclosed ") + what, position_);
    position_ = end + terminator.size();
    return false;
}

// A document type ends at the first ">" outside quotes and outside its
// internal subset ("[...]"). Entity declarations in it are never used.
std::expected<bool, XmlError> Tokenizer::skip_doctype() {
    const std::size_t start = position_;
    std::size_t bracket_depth = 0;
    for (std::size_t p = start + 9; p < input_.size(); ++p) {
        char c = input_[p];
        if (c == '"' || c == '\'') {
            std::size_t close = input_.find(c, p + 1);
            if (close == std::string_view::npos) break;
            p = close;
        } else if (c == '[') {
            ++bracket_depth;
        } else if (c == ']') {
            if (bracket_depth > 0) --bracket_depth;
        } else if (c == '>' && bracket_depth == 0) {
            position_ = p + 1;
            return false;
        }
    }
    return fail("unclosed document type declaration", start);
}

std::expected<void, XmlError> Tokenizer::skip_element() {
    if (depth_ == 0) return {};
    const std::size_t target = depth_ - 1;
    while (depth_ > target) {
        auto event = next();
        if (!event) return std::unexpected(event.error());
        if (event->kind == EventKind::EndOfInput) break;
    }
    return {};
}

}  // namespace quorvane::xml

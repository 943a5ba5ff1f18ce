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

Tokenizer::Tokenizer(std::string_view input, Options options) : input_(input), options_(options) {
    if (input_.starts_with("\xEF\xBB\xBF")) position_ = 3;
}

Tokenizer::Step Tokenizer::fail(std::string message, std::size_t at) {
    error_ = XmlError{at_position(std::move(message), at), at};
    position_ = input_.size();
    return Step::Failed;
}

// The event is built in place in the returned value: no copy of it is made.
std::expected<Event, XmlError> Tokenizer::next() {
    std::expected<Event, XmlError> result{std::in_place};
    if (error_) [[unlikely]] {
        result = std::unexpected(*error_);
        return result;
    }
    Event& event = *result;
    const std::size_t size = input_.size();
    while (position_ < size) {
        if (input_[position_] != '<') {
            if (read_text(event)) return result;
            continue;
        }
        Step step;
        if (position_ + 1 >= size) [[unlikely]] {
            step = fail("unexpected end of input after '<'", position_);
        } else {
            switch (input_[position_ + 1]) {
                case '/': step = read_end_tag(event); break;
                case '!': step = read_bang(event); break;
                case '?': step = skip_until("?>", "processing instruction"); break;
                default: step = read_start_tag(event); break;
            }
        }
        if (step == Step::Produced) [[likely]]
            return result;
        if (step == Step::Failed) {
            result = std::unexpected(*error_);
            return result;
        }
    }
    return result;
}

// Texts in office parts are mostly short (a number, a word): a plain loop
// finds their end sooner than a call to memchr, which takes over for long ones.
static std::size_t find_lt(std::string_view input, std::size_t from) {
    const std::size_t size = input.size();
    const std::size_t short_end = from + 16 < size ? from + 16 : size;
    for (std::size_t p = from; p < short_end; ++p)
        if (input[p] == '<') return p;
    if (short_end == size) return size;
    const void* lt = std::memchr(input.data() + short_end, '<', size - short_end);
    return lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - input.data()) : size;
}

[[gnu::always_inline]] inline bool Tokenizer::read_text(Event& out) {
    const std::size_t end = find_lt(input_, position_);
    std::string_view raw = input_.substr(position_, end - position_);
    position_ = end;
    std::string_view text = options_.trim_text ? trim_space(raw) : raw;
    if (text.empty()) return false;
    out.kind = EventKind::Text;
    out.text = text;
    out.raw = raw;
    return true;
}

[[gnu::always_inline]] inline Tokenizer::Step Tokenizer::read_start_tag(Event& out) {
    const char* const data = input_.data();
    const std::size_t start = position_;
    const std::size_t size = input_.size();
    std::size_t p = start + 1;
    while (p < size && !has_class(data[p], kNameEnd)) ++p;
    if (p == start + 1) return fail("expected an element name after '<'", start);
    const std::size_t name_end = p;
    // Find the closing ">" outside quoted attribute values.
    for (;;) {
        while (p < size && !has_class(data[p], kTagSpecial)) ++p;
        if (p >= size) return fail("unclosed start tag", start);
        const char c = data[p];
        if (c == '>') break;
        ++p;
        while (p < size && data[p] != c) ++p;
        if (p >= size) return fail("unclosed attribute value in start tag", start);
        ++p;
    }
    const bool self_closing = p > name_end && data[p - 1] == '/';
    const std::size_t attributes_end = self_closing ? p - 1 : p;
    out.kind = EventKind::StartTag;
    out.self_closing = self_closing;
    out.name = std::string_view(data + start + 1, name_end - start - 1);
    out.attribute_text = std::string_view(data + name_end, attributes_end - name_end);
    out.raw = std::string_view(data + start, p + 1 - start);
    position_ = p + 1;
    if (!self_closing) {
        if (depth_ >= limits::xml_depth) [[unlikely]]
            return fail("elements nested too deeply", start);
        ++depth_;
        if (options_.check_end_names) open_names_.push_back(out.name);
    }
    return Step::Produced;
}

[[gnu::always_inline]] inline Tokenizer::Step Tokenizer::read_end_tag(Event& out) {
    const char* const data = input_.data();
    const std::size_t start = position_;
    const std::size_t size = input_.size();
    std::size_t p = start + 2;
    while (p < size && !has_class(data[p], kNameEnd)) ++p;
    const std::size_t name_end = p;
    if (p < size && data[p] != '>') {
        // White space (or stray bytes) before the ">": tolerated.
        while (p < size && data[p] != '>') ++p;
    }
    if (p >= size) return fail("unclosed end tag", start);
    std::string_view name(data + start + 2, name_end - start - 2);
    if (options_.check_end_names) {
        if (open_names_.empty()) [[unlikely]]
            return fail("unexpected end tag </" + std::string(name) + ">", start);
        if (!same_bytes(open_names_.back(), name)) [[unlikely]]
            return fail("mismatched end tag: expected </" + std::string(open_names_.back()) + ">, found </" +
                            std::string(name) + ">",
                        start);
        open_names_.pop_back();
    }
    if (depth_ > 0) --depth_;
    out.kind = EventKind::EndTag;
    out.name = name;
    out.raw = std::string_view(data + start, p + 1 - start);
    position_ = p + 1;
    return Step::Produced;
}

Tokenizer::Step Tokenizer::read_bang(Event& out) {
    std::string_view rest = input_.substr(position_);
    if (rest.starts_with("<!--")) {
        std::size_t end = input_.find("-->", position_ + 4);
        if (end == std::string_view::npos) return fail("unclosed comment", position_);
        position_ = end + 3;
        return Step::Skipped;
    }
    if (rest.starts_with("<![CDATA[")) {
        std::size_t end = input_.find("]]>", position_ + 9);
        if (end == std::string_view::npos) return fail("unclosed CDATA section", position_);
        out.kind = EventKind::CData;
        out.text = input_.substr(position_ + 9, end - position_ - 9);
        out.raw = input_.substr(position_, end + 3 - position_);
        position_ = end + 3;
        return Step::Produced;
    }
    if (starts_with_ascii_nocase(rest, "<!DOCTYPE")) return skip_doctype();
    return fail("unknown markup after '<!'", position_);
}

Tokenizer::Step Tokenizer::skip_until(std::string_view terminator, const char* what) {
    std::size_t end = input_.find(terminator, position_ + 2);
    if (end == std::string_view::npos) return fail(std::string("unclosed ") + what, position_);
    position_ = end + terminator.size();
    return Step::Skipped;
}

// A document type ends at the first ">" outside quotes and outside its
// internal subset ("[...]"). Entity declarations in it are never used.
Tokenizer::Step Tokenizer::skip_doctype() {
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
            return Step::Skipped;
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

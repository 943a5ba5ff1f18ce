#pragma once
// XML pull tokenizer over text held in memory.
//
//   xml::Tokenizer tokens(part_text);               // or Tokenizer(text, {.trim_text = true})
//   for (;;) {
//       auto event = tokens.next();
//       if (!event) return PackageError::xml(event.error().message);  // shown as "XML parse error: ..."
//       if (event->kind == xml::EventKind::EndOfInput) break;
//       if (event->kind == xml::EventKind::StartTag && event->is("t")) {   // local name: w:t, a:t, t
//           std::optional<std::string_view> space = event->raw_attribute("space");
//           if (!event->self_closing) { ... }           // <t/> has no EndTag
//       }
//       if (event->kind == xml::EventKind::Text) {
//           std::string text;
//           if (!xml::append_unescaped(event->text, text)) { ... }   // entities and &#..; resolved
//       }
//       for (xml::Attribute attribute : event->attributes()) { attribute.name; attribute.raw_value; }
//   }
//
// Events are StartTag (with `self_closing` for <a/>, which is one event and no
// EndTag), EndTag, Text (raw, still escaped: unescape on demand), CData (the
// section's content, verbatim) and EndOfInput. Comments, processing
// instructions, the XML declaration and document types are skipped; a DTD's
// entities are never expanded. A leading UTF-8 byte-order mark is skipped.
// Every string_view points into the input, which must outlive the events.
//
// Text between two pieces of markup is one Text event, white-space-only text
// included; with `trim_text` white space (space, tab, CR, LF) is trimmed from
// both ends of every Text and white-space-only texts produce no event.
//
// With `check_end_names` (the default) an end tag must name the element it
// closes; a mismatch or an end tag without an open element is an error. Input
// that ends with elements still open is not an error: EndOfInput follows, so a
// caller that stops early, or reads a truncated part, keeps what it has read.
// After an error the tokenizer is finished: every further `next` repeats it.
//
// Names are compared by local name (the text after the last ":", or after the
// last "}" when there is no ":"): `is("t")` is true for <w:t>, <a:t> and <t>.
//
// Attributes are parsed lazily from the start tag. Iteration skips malformed
// attributes (a name without "=", a value without quotes, an unterminated
// value) and any repeat of an earlier attribute's qualified name, so the
// first occurrence counts; lookups by name also return the first match.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.hpp"

namespace quorvane::xml {

// White space inside markup, as XML defines it: space, tab, carriage return
// and line feed.
inline bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct XmlError {
    std::string message;  // includes the byte position of the fault
    std::size_t offset = 0;
};

// Byte-wise equality for the short names of markup (no library call).
inline bool same_bytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The text after the last ":", or after the last "}" when there is no ":".
inline std::string_view local_name(std::string_view qualified_name) {
    for (std::size_t i = qualified_name.size(); i-- > 0;)
        if (qualified_name[i] == ':') return qualified_name.substr(i + 1);
    for (std::size_t i = qualified_name.size(); i-- > 0;)
        if (qualified_name[i] == '}') return qualified_name.substr(i + 1);
    return qualified_name;
}

// One attribute of a start tag: its qualified name and its value between the
// quotes, still escaped.
struct Attribute {
    std::string_view name;
    std::string_view raw_value;

    std::string_view local_name() const { return xml::local_name(name); }
};

// Forward iteration over the well-formed attributes of one start tag.
class AttributeIterator {
public:
    using value_type = Attribute;
    using difference_type = std::ptrdiff_t;

    AttributeIterator() = default;
    explicit AttributeIterator(std::string_view attribute_text);

    const Attribute& operator*() const { return current_; }
    const Attribute* operator->() const { return &current_; }
    AttributeIterator& operator++();
    AttributeIterator operator++(int) {
        AttributeIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const AttributeIterator& other) const { return at_end_ == other.at_end_ && (at_end_ || rest_.data() == other.rest_.data()); }

private:
    void advance();
    bool repeats_earlier_name() const;

    std::string_view all_;   // the whole attribute text of the tag
    std::string_view rest_;  // what follows the current attribute
    Attribute current_;
    std::uint32_t seen_ = 0;  // attributes scanned so far, repeats included
    bool at_end_ = true;
};

struct Attributes {
    std::string_view text;
    AttributeIterator begin() const { return AttributeIterator(text); }
    AttributeIterator end() const { return {}; }
};

enum class EventKind : std::uint8_t { StartTag, EndTag, Text, CData, EndOfInput };

struct Event {
    EventKind kind = EventKind::EndOfInput;
    // StartTag: written as <name .../>; no EndTag follows it.
    bool self_closing = false;
    // StartTag, EndTag: the qualified name as written.
    std::string_view name;
    // Text: the raw text (entities not resolved; trimmed with `trim_text`).
    // CData: the section's content without "<![CDATA[" and "]]>".
    std::string_view text;
    // The event's bytes in the input: the whole tag from "<" to ">", the whole
    // CDATA section, or the untrimmed text. Its position is
    // `raw.data() - input.data()`; patching uses it to copy untouched markup.
    std::string_view raw;
    // StartTag: the bytes between the name and ">" (or "/>").
    std::string_view attribute_text;

    std::string_view local_name() const { return xml::local_name(name); }
    // True when the local name equals `local` exactly.
    bool is(std::string_view local) const { return same_bytes(local_name(), local); }
    Attributes attributes() const { return {attribute_text}; }
    // The raw (still escaped) value of the first attribute with this local name.
    std::optional<std::string_view> raw_attribute(std::string_view local) const;
    // The raw value of the first attribute with exactly this qualified name.
    std::optional<std::string_view> raw_attribute_qualified(std::string_view qualified) const;
};

struct Options {
    bool trim_text = false;
    bool check_end_names = true;
};

class Tokenizer {
public:
    explicit Tokenizer(std::string_view input, Options options = {});

    // The next event, EndOfInput once the input is used up, or the syntax error.
    std::expected<Event, XmlError> next();

    // Called right after a StartTag that is not self-closing: reads up to and
    // including its matching EndTag, skipping everything inside.
    std::expected<void, XmlError> skip_element();

    // Elements opened and not yet closed (a self-closing tag never counts).
    std::size_t depth() const { return depth_; }
    // Bytes of the input consumed so far.
    std::size_t offset() const { return position_; }
    std::string_view input() const { return input_; }

private:
    // Each reader consumes one piece of markup: it produced an event in `out`,
    // skipped the markup, or failed (the error is then in `error_`).
    enum class Step : std::uint8_t { Produced, Skipped, Failed };
    Step read_start_tag(Event& out);
    Step read_end_tag(Event& out);
    Step read_bang(Event& out);
    Step skip_until(std::string_view terminator, const char* what);
    Step skip_doctype();
    bool read_text(Event& out);
    Step fail(std::string message, std::size_t at);

    std::string_view input_;
    std::size_t position_ = 0;
    std::size_t depth_ = 0;
    Options options_;
    std::vector<std::string_view> open_names_;  // only with check_end_names
    std::optional<XmlError> error_;
};

// Text with the predefined entities (&lt; &gt; &amp; &apos; &quot;) and
// numeric character references (&#10; &#x1F600;) resolved, appended to `out`.
// Any other entity, an unterminated reference or a reference to a character
// that XML cannot hold (0, surrogates, above U+10FFFF) is an error; `out` then
// holds what was appended before it.
std::expected<void, XmlError> append_unescaped(std::string_view raw, std::string& out);
std::expected<std::string, XmlError> unescape(std::string_view raw);
// The one decoder of a single reference, given its name between "&" and ";":
// the code point a predefined entity ("amp") or a numeric reference ("#10",
// "#x1F600") stands for; none for any other name and for a reference to 0, a
// surrogate or a code point above U+10FFFF. `append_unescaped` decodes with
// it; a reader that holds text to stricter rules checks the code point after.
std::optional<char32_t> reference_code_point(std::string_view name);
// True when `raw` holds an entity or character reference ("&").
inline bool needs_unescape(std::string_view raw) { return raw.find('&') != std::string_view::npos; }

// An attribute value unescaped; when it cannot be unescaped, the raw value
// with invalid UTF-8 replaced by U+FFFD.
std::string decode_attribute_value(std::string_view raw);

// The value of the first attribute with this local name, unescaped; when it
// cannot be unescaped, the raw value with invalid UTF-8 replaced by U+FFFD.
// Absent when the tag has no such attribute.
std::optional<std::string> attribute_by_local_name(const Event& tag, std::string_view local);

}  // namespace quorvane::xml

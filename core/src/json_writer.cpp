/*
 * Builds JSON text by appending to a string that the caller owns. The free functions write or
 * measure single values, and JsonWriter adds the punctuation between them. It keeps a stack with
 * one flag for each open object or array, telling whether a comma is due, and a separate flag that
 * is set between a key and its value. Calls must nest properly and each key must be followed by
 * one value, since the writer does not check either.
 */
#include "core/json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace quorvane {

namespace {

// For each byte: 0 when it is copied as it stands, otherwise the letter that
// follows the backslash of its escape ('u' for the \u00xx form).
constexpr std::array<char, 256> make_escape_table() {
    std::array<char, 256> table{};
    // The control bytes get the long form first, and the lines below then replace it for those
    // that have a short escape; the other order would lose the short forms.
    for (std::size_t byte = 0; byte < 0x20; ++byte) table[byte] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}

constexpr std::array<char, 256> kEscape = make_escape_table();
constexpr char kHexDigits[] = "0123456789abcdef";

void append_escape(std::string& out, unsigned char byte) {
    const char letter = kEscape[byte];
    out += '\\';
    out += letter;
    if (letter == 'u') {
        out += "00";
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0f];
    }
}

// Shortest round-trip text of a float of type F. Plain decimal notation from
// 1e-4 up to (not including) 1e16, as Python's repr does; an exponent outside.
template <class F>
void append_shortest(std::string& out, F value) {
    // JSON cannot express infinities or NaN, so they are written as null.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    const F magnitude = std::fabs(value);
    // Zero needs its own test, as it lies below 1e-4 but should still be written plainly.
    const bool plain = magnitude == F(0) || (magnitude >= F(1e-4) && magnitude < F(1e16));
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed
                                            : std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    // Keeps a whole number recognisable as a float: 3 becomes 3.0 and negative zero -0.0. The
    // exponent form is left alone, as in 1e+16.
    if (plain && text.find('.') == std::string_view::npos) out += ".0";
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (kEscape[byte] == 0) continue;
        // Copies the unescaped run before this byte in one go. For a"b the run a is copied, then
        // the escape is written, and the next run starts at b.
        out.append(text, run_start, i - run_start);
        append_escape(out, byte);
        run_start = i + 1;
    }
    out.append(text, run_start, text.size() - run_start);
    out += '"';
}

std::uint64_t json_string_size(std::string_view text) {
    std::uint64_t size = text.size() + 2;
    for (char c : text) {
        const char letter = kEscape[static_cast<unsigned char>(c)];
        if (letter != 0) size += letter == 'u' ? 5 : 1;
    }
    return size;
}

void append_json_unsigned(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_json_signed(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_json_float(std::string& out, float value) { append_shortest(out, value); }

void append_json_double(std::string& out, double value) { append_shortest(out, value); }

// Continues an object whose opening brace is already in out. has_members tells whether the first
// key written needs a comma before it; end_object can then close the object.
JsonWriter JsonWriter::inside_object(std::string& out, bool has_members) {
    JsonWriter writer(out);
    writer.has_elements_.push_back(has_members);
    return writer;
}

// Must run before anything is appended for a key or a value. In {"a":1,"b":2} the 1 follows a key
// and gets no comma, while "b" finds the flag set by "a" and does.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_elements_.empty()) return;
    if (has_elements_.back()) out_ += ',';
    has_elements_.back() = true;
}

void JsonWriter::open(char bracket) {
    // The comma belongs to the enclosing level, so it has to be settled before the new level is
    // pushed.
    before_value();
    out_ += bracket;
    has_elements_.push_back(false);
}

void JsonWriter::close(char bracket) {
    out_ += bracket;
    if (!has_elements_.empty()) has_elements_.pop_back();
}

JsonWriter& JsonWriter::begin_object() {
    open('{');
    return *this;
}

JsonWriter& JsonWriter::end_object() {
    close('}');
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    open('[');
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    close(']');
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    // The key claims the comma for the whole member; after_key_ then stops the value from adding
    // another.
    before_value();
    append_json_string(out_, name);
    out_ += ':';
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    before_value();
    append_json_string(out_, text);
    return *this;
}

JsonWriter& JsonWriter::unsigned_integer(std::uint64_t value) {
    before_value();
    append_json_unsigned(out_, value);
    return *this;
}

JsonWriter& JsonWriter::signed_integer(std::int64_t value) {
    before_value();
    append_json_signed(out_, value);
    return *this;
}

JsonWriter& JsonWriter::float32(float value) {
    before_value();
    append_json_float(out_, value);
    return *this;
}

JsonWriter& JsonWriter::float64(double value) {
    before_value();
    append_json_double(out_, value);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    before_value();
    out_ += "null";
    return *this;
}

// The text goes in unchecked and unescaped, so it must be one complete JSON value.
JsonWriter& JsonWriter::raw(std::string_view json) {
    before_value();
    out_ += json;
    return *this;
}

}  // namespace quorvane

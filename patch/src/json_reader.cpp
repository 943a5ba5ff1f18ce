/*
 * Reads JSON text in place through a single index, without building a tree. A caller looks at the
 * next byte with peek_after_whitespace, picks a reading method by it, and goes on only while the
 * methods return true. A failing method records an error and returns false, and the first error
 * recorded stays until take_error, so callers can simply pass the false along. The index is left
 * where reading stopped, because an error's line and column are worked out from it when the error
 * is recorded. Arrays and objects draw on one shared depth budget through enter and leave.
 */
#include "json_reader.hpp"
#include "core/hex_digit.hpp"
#include "core/unicode_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace quorvane::patch::json {

namespace {

// JSON allows just these four; a form feed or vertical tab is left in place and ends up rejected
// as an unexpected byte.
bool is_json_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The shortest text that reads back as `value`, written as the serde family
// writes floats in messages ("1.5", "1.0", "1e20").
std::string float_text(double value) {
    char buffer[64];
    // Without a format argument to_chars writes the shortest digits that round-trip, which fit
    // easily in 64 bytes for a double.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // 1e20 comes out as "1e+20" and loses its plus sign; 1 comes out as "1" and gets ".0", so it
    // still reads as a float.
    if (auto plus = text.find("e+"); plus != std::string::npos) text.erase(plus + 1, 1);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

// Works byte by byte. Bytes from 0x80 up reach the default case and are copied unchanged, so
// multi-byte UTF-8 characters stay whole.
std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    static const char digits[] = "0123456789abcdef";
                    out += "\\u{";
                    if (c >= 0x10) out += digits[c >> 4];
                    out += digits[c & 0xF];
                    out += '}';
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

// The whitespace is passed for good, so after a non-empty result index_ stands on the returned
// byte and one eat() takes it. After an empty result eat() must not be called, since it moves the
// index without a bounds check.
std::optional<char> Reader::peek_after_whitespace() {
    while (index_ < text_.size() && is_json_whitespace(text_[index_])) ++index_;
    if (index_ >= text_.size()) return std::nullopt;
    return text_[index_];
}

JsonReadError Reader::positioned(std::string message, std::size_t at) const {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return {std::move(message), line, at - line_start};
}

// For errors found after the offending byte was taken: index_ is already past it, so the column
// includes it.
bool Reader::fail_here(std::string message) {
    if (!error_) error_ = positioned(std::move(message), index_);
    return false;
}

bool Reader::fail_at_peek(std::string message) {
    // The offending byte has not been taken yet, so one is added to include it: a bad byte at
    // index 0 is reported at column 1. At the end of the text there is no such byte, and the
    // position is capped at the size.
    if (!error_) error_ = positioned(std::move(message), std::min(index_ + 1, text_.size()));
    return false;
}

bool Reader::fail_unpositioned(std::string message) {
    if (!error_) error_ = JsonReadError{std::move(message), 0, 0};
    return false;
}

void Reader::fix_position() {
    if (error_ && error_->line == 0) error_ = positioned(std::move(error_->message), index_);
}

// Hands the error over and clears the slot, so that a later failure can be recorded again. With
// nothing recorded the caller still gets a message, the end-of-input one.
JsonReadError Reader::take_error() {
    JsonReadError error = error_ ? std::move(*error_) : JsonReadError{"EOF while parsing a value"};
    error_.reset();
    return error;
}

// A successful call must be paired with leave(). A failed one takes no level, so it must not be.
bool Reader::enter() {
    if (remaining_depth_ == 0) return fail_at_peek("recursion limit exceeded");
    --remaining_depth_;
    return true;
}

// The caller has already taken the first letter. A wrong byte is taken before it is compared, so
// the error column covers it: "nux" fails at column 3.
bool Reader::read_ident(std::string_view rest) {
    for (char expected : rest) {
        if (index_ >= text_.size()) return fail_here("EOF while parsing a value");
        char next = text_[index_++];
        if (next != expected) return fail_here("expected ident");
    }
    return true;
}

// Needs exactly four digits and shifts each in from the right: "00e9" goes 0, 0, 14, 233. The
// result is a UTF-16 unit, and pairing surrogates is left to read_string_body.
bool Reader::read_hex_escape(unsigned& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        if (index_ >= text_.size()) return fail_here("EOF while parsing a string");
        int digit = quorvane::hex_digit_value(text_[index_++]);
        if (digit < 0) return fail_here("invalid escape");
        unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

// Copies plain stretches whole and stops only for a quote, a backslash or a control byte. `out` is
// cleared first, so a buffer can be reused between calls; after a failure it holds whatever was
// decoded so far.
bool Reader::read_string_body(std::string& out) {
    out.clear();
    while (true) {
        std::size_t run_start = index_;
        while (index_ < text_.size()) {
            unsigned char c = static_cast<unsigned char>(text_[index_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++index_;
        }
        out.append(text_.substr(run_start, index_ - run_start));
        if (index_ >= text_.size()) return fail_here("EOF while parsing a string");
        char c = text_[index_++];
        if (c == '"') return true;
        // The run ended at a quote, a backslash or a byte below 0x20, so what is left here is a
        // raw control character, which JSON allows only in escaped form.
        if (c != '\\') return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
        if (index_ >= text_.size()) return fail_here("EOF while parsing a string");
        char escape = text_[index_++];
        switch (escape) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned unit = 0;
                if (!read_hex_escape(unit)) return false;
                // A low surrogate is valid only as the second half of a pair, and that half is
                // read further down.
                if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (index_ + 1 >= text_.size() || text_[index_] != '\\' || text_[index_ + 1] != 'u') {
                        // Moves over the byte that should have begun the second escape, so the
                        // column includes it, without running past the end of the text.
                        index_ = std::min(index_ + 1, text_.size());
                        return fail_here("unexpected end of hex escape");
                    }
                    index_ += 2;
                    unsigned low = 0;
                    if (!read_hex_escape(low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
                    // Each half carries ten bits above 0x10000: D83D and DE00 give 0x10000 +
                    // 0xF400 + 0x200 = 0x1F600.
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, unit);
                break;
            }
            default: return fail_here("invalid escape");
        }
    }
}

// Reads a number starting at the current index ('-' or a digit). When
// `described` is given, it receives the value's name for a type error.
bool Reader::read_number(std::string* described) {
    std::size_t start = index_;
    if (index_ < text_.size() && text_[index_] == '-') ++index_;
    if (index_ >= text_.size()) return fail_here("EOF while parsing a value");
    if (text_[index_] == '0') {
        ++index_;
        // JSON forbids leading zeros, so "01" is refused here instead of being read as 0 with a
        // stray 1 after it.
        if (index_ < text_.size() && is_ascii_digit(text_[index_])) return fail_at_peek("invalid number");
    } else if (is_ascii_digit(text_[index_])) {
        while (index_ < text_.size() && is_ascii_digit(text_[index_])) ++index_;
    } else {
        // Callers start on a minus sign or a digit, so this is reached only after a minus sign, as
        // in "-x".
        ++index_;
        return fail_here("invalid number");
    }
    bool is_float = false;
    if (index_ < text_.size() && text_[index_] == '.') {
        is_float = true;
        ++index_;
        if (index_ >= text_.size()) return fail_here("EOF while parsing a value");
        if (!is_ascii_digit(text_[index_])) {
            ++index_;
            return fail_here("invalid number");
        }
        while (index_ < text_.size() && is_ascii_digit(text_[index_])) ++index_;
    }
    if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
        is_float = true;
        ++index_;
        // The sign is optional, but at least one digit must follow it; "1e" and "1e+" both fail
        // below.
        if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) ++index_;
        if (index_ >= text_.size()) return fail_here("EOF while parsing a value");
        if (!is_ascii_digit(text_[index_])) {
            ++index_;
            return fail_here("invalid number");
        }
        while (index_ < text_.size() && is_ascii_digit(text_[index_])) ++index_;
    }
    std::string_view token = text_.substr(start, index_ - start);
    // Integers are tried at full width, signed when there is a minus sign and unsigned otherwise.
    // One that does not fit, such as 18446744073709551616, falls through and is treated as a
    // floating point value.
    if (!is_float) {
        if (token.front() == '-') {
            std::int64_t value = 0;
            auto r = std::from_chars(token.data(), token.data() + token.size(), value);
            if (r.ec == std::errc{}) {
                if (described) *described = "integer `" + std::string(token) + "`";
                return true;
            }
        } else {
            std::uint64_t value = 0;
            auto r = std::from_chars(token.data(), token.data() + token.size(), value);
            if (r.ec == std::errc{}) {
                if (described) *described = "integer `" + std::string(token) + "`";
                return true;
            }
        }
    }
    // strtod needs a terminating zero, which a view into the text does not have.
    std::string copy(token);
    double value = std::strtod(copy.c_str(), nullptr);
    // Overflow such as 1e999 becomes infinity and is refused.
    if (std::isinf(value)) return fail_here("number out of range");
    if (described) *described = "floating point `" + float_text(value) + "`";
    return true;
}

// Scalars are read in full to be named, so a malformed one reports its own syntax error instead of
// the type error. In {"a":"x"} the string ends at index 8 and the error lands on column 9.
bool Reader::fail_invalid_type(std::string_view expecting) {
    auto c = peek_after_whitespace();
    if (!c) return fail_at_peek("EOF while parsing a value");
    std::string found;
    switch (*c) {
        case 'n':
            eat();
            if (!read_ident("ull")) return false;
            found = "null";
            break;
        case 't':
            eat();
            if (!read_ident("rue")) return false;
            found = "boolean `true`";
            break;
        case 'f':
            eat();
            if (!read_ident("alse")) return false;
            found = "boolean `false`";
            break;
        case '"': {
            eat();
            std::string text;
            if (!read_string_body(text)) return false;
            found = "string " + debug_quoted(text);
            break;
        }
        // Containers are named from the bracket alone and not consumed, so the error points at the
        // bracket.
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default:
            if (*c == '-' || is_ascii_digit(*c)) {
                if (!read_number(&found)) return false;
                break;
            }
            return fail_at_peek("expected value");
    }
    return fail_at_peek("invalid type: " + found + ", expected " + std::string(expecting));
}

bool Reader::expect_colon() {
    auto c = peek_after_whitespace();
    if (!c) return fail_at_peek("EOF while parsing an object");
    if (*c != ':') return fail_at_peek("expected `:`");
    eat();
    return true;
}

// Only whitespace may follow the top-level value.
bool Reader::end_document() {
    if (peek_after_whitespace()) return fail_at_peek("trailing characters");
    return true;
}

// Skips one complete value of any kind without recursion; containers count
// against the nesting limit like read ones.
bool Reader::skip_value() {
    // One opening bracket per container still open, innermost last. In [1,{"a":2}] it grows to
    // "[{" and shrinks back to empty, which ends the skip.
    std::string open_frames;
    std::string scratch;
    while (true) {
        auto c = peek_after_whitespace();
        if (!c) return fail_at_peek("EOF while parsing a value");
        bool opened = false;
        switch (*c) {
            case 'n': eat(); if (!read_ident("ull")) return false; break;
            case 't': eat(); if (!read_ident("rue")) return false; break;
            case 'f': eat(); if (!read_ident("alse")) return false; break;
            case '"': eat(); if (!read_string_body(scratch)) return false; break;
            case '[':
            case '{':
                // Entered before the bracket is taken, so a depth error points at the bracket
                // itself.
                if (!enter()) return false;
                eat();
                open_frames += *c;
                opened = true;
                break;
            default:
                if (*c == '-' || is_ascii_digit(*c)) {
                    if (!read_number(nullptr)) return false;
                    break;
                }
                return fail_at_peek("expected value");
        }
        // After an opening bracket or a complete value: close what ends here,
        // then move to the next value (reading an object key first).
        bool accept_comma = !opened;
        // Closes as many containers as end here, giving back one level for each. A closed
        // container is itself a complete value, so a comma may follow it.
        while (true) {
            // Nothing is open, so the value just read was the whole one; a lone scalar returns
            // here at once.
            if (open_frames.empty()) return true;
            char frame = open_frames.back();
            char close = frame == '[' ? ']' : '}';
            auto next = peek_after_whitespace();
            if (!next) {
                if (!accept_comma) return fail_at_peek(frame == '[' ? "EOF while parsing a value" : "EOF while parsing an object");
                return fail_at_peek(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
            }
            if (*next == close) {
                eat();
                open_frames.pop_back();
                leave();
                accept_comma = true;
                continue;
            }
            // Right after an opening bracket no comma may come. Once a comma is taken a value or
            // key must follow, so "[1,]" fails as "expected value" at the top of the loop.
            if (accept_comma) {
                if (*next != ',') return fail_at_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
                eat();
            }
            break;
        }
        // The innermost container is an object, so its key and colon are read before the loop goes
        // on to the value.
        if (open_frames.back() == '{') {
            auto key = peek_after_whitespace();
            if (!key) return fail_at_peek("EOF while parsing an object");
            if (*key != '"') return fail_at_peek("key must be a string");
            eat();
            if (!read_string_body(scratch)) return false;
            if (!expect_colon()) return false;
        }
    }
}

}  // namespace quorvane::patch::json

namespace quorvane::patch {

std::string JsonReadError::text() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace quorvane::patch

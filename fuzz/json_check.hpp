#pragma once
// A strict JSON well-formedness check for what the library writes (IR JSON,
// tables JSON, Docling JSON, patch reports): one value, nothing but white
// space after it, strings of valid UTF-8 with valid escapes and no raw
// control characters, numbers in JSON's grammar. Nesting is followed on an
// explicit stack, so deep input cannot overflow the call stack.
#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvane::fuzz {

class JsonCheck {
public:
    explicit JsonCheck(std::string_view text) : text_(text) {}

    bool valid() {
        if (!value()) return false;
        skip_space();
        return pos_ == text_.size();
    }

private:
    // What the innermost open container expects next.
    enum class Open : char { Array = '[', Object = '{' };

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Open> open_;

    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }

    void skip_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
    }

    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    bool digits() {
        std::size_t start = pos_;
        while (!at_end() && is_digit(peek())) ++pos_;
        return pos_ > start;
    }

    bool number() {
        if (!at_end() && peek() == '-') ++pos_;
        if (at_end()) return false;
        if (peek() == '0') {
            ++pos_;
        } else if (!digits()) {
            return false;
        }
        if (!at_end() && peek() == '.') {
            ++pos_;
            if (!digits()) return false;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
            if (!digits()) return false;
        }
        return true;
    }

    static bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool escape() {
        if (at_end()) return false;
        char c = text_[pos_++];
        if (c != 'u') return std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos;
        for (int i = 0; i < 4; ++i) {
            if (at_end() || !is_hex(peek())) return false;
            ++pos_;
        }
        return true;
    }

    // One UTF-8 sequence starting at pos_ (its first byte at least 0x80).
    bool utf8_sequence() {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[pos_ + i]); };
        unsigned char lead = byte(0);
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || pos_ + length > text_.size()) return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((byte(i) & 0xC0) != 0x80) return false;
        }
        unsigned char second = byte(1);
        if (lead == 0xE0 && second < 0xA0) return false;   // overlong
        if (lead == 0xED && second >= 0xA0) return false;  // surrogate
        if (lead == 0xF0 && second < 0x90) return false;   // overlong
        if (lead == 0xF4 && second >= 0x90) return false;  // past U+10FFFF
        pos_ += length;
        return true;
    }

    bool string() {
        ++pos_;  // the opening quote
        while (!at_end()) {
            unsigned char c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                ++pos_;
                if (!escape()) return false;
            } else if (c >= 0x80) {
                if (!utf8_sequence()) return false;
            } else {
                ++pos_;
            }
        }
        return false;
    }

    bool scalar() {
        char c = peek();
        if (c == '"') return string();
        if (c == 't') return literal("true");
        if (c == 'f') return literal("false");
        if (c == 'n') return literal("null");
        return number();
    }

    // After a value inside a container: "," and the next member, or the
    // closing bracket (possibly several). Returns false on bad syntax; sets
    // `done` when the outermost container closed.
    bool after_value(bool& done) {
        while (!open_.empty()) {
            skip_space();
            if (at_end()) return false;
            char close = open_.back() == Open::Array ? ']' : '}';
            if (peek() == ',') {
                ++pos_;
                return open_.back() == Open::Array || member_name();
            }
            if (peek() != close) return false;
            ++pos_;
            open_.pop_back();
        }
        done = true;
        return true;
    }

    bool member_name() {
        skip_space();
        if (at_end() || peek() != '"' || !string()) return false;
        skip_space();
        if (at_end() || peek() != ':') return false;
        ++pos_;
        return true;
    }

    // Opens a container; true in `empty_closed` when it closed at once.
    bool open_container(bool& empty_closed) {
        Open kind = peek() == '[' ? Open::Array : Open::Object;
        ++pos_;
        skip_space();
        char close = kind == Open::Array ? ']' : '}';
        if (!at_end() && peek() == close) {
            ++pos_;
            empty_closed = true;
            return true;
        }
        open_.push_back(kind);
        empty_closed = false;
        return kind == Open::Array || member_name();
    }

    bool value() {
        for (;;) {
            skip_space();
            if (at_end()) return false;
            if (peek() == '[' || peek() == '{') {
                bool empty_closed = false;
                if (!open_container(empty_closed)) return false;
                if (!empty_closed) continue;
            } else if (!scalar()) {
                return false;
            }
            bool done = false;
            if (!after_value(done)) return false;
            if (done) return true;
        }
    }
};

inline bool is_valid_json(std::string_view text) { return JsonCheck(text).valid(); }

}  // namespace quorvane::fuzz

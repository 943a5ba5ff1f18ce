// A single pass over an object's bytes, reading tokens only as far as needed
// to tell them apart.
#include "object_value_count.hpp"

#include "core/unicode_text.hpp"
#include "pdf_bytes.hpp"

namespace folioscope::detail {
namespace {

// Walks the bytes with one cursor, position_, and two running totals: values_ and the nesting
// depth_. Every helper moves the cursor forward and none resets it, so an instance serves a single
// count().
class ValueCounter {
public:
    ValueCounter(std::string_view bytes, std::size_t position, std::uint64_t cap)
        : bytes_(bytes), position_(position), cap_(cap) {}

    // Counts a container when it opens and adds nothing when it closes. For "<< /A 1 0 R >>" the
    // total runs 1, 2, 3, 4, drops to 3 at "R", and the closing ">>" brings the depth to zero and
    // ends the loop.
    ValueCount count() {
        ValueCount counted;
        position_ = skip_blanks_and_comments(bytes_, position_);
        counted.start = position_;
        bool dictionary = false;
        while (position_ < bytes_.size() && values_ <= cap_) {
            position_ = skip_blanks_and_comments(bytes_, position_);
            if (position_ >= bytes_.size()) break;
            // Only the first token can set this, since a "stream" keyword matters only after an
            // outermost dictionary.
            if (depth_ == 0 && values_ == 0) dictionary = starts_with("<<");
            if (count_token()) break;
        }
        counted.values = values_;
        // Taken before the look ahead for "stream", so that a dictionary followed by anything else
        // still ends just past its ">>".
        counted.end = position_;
        // Depth zero with the cap not passed means the dictionary really closed; one cut short by
        // the end of the bytes is not checked for "stream".
        if (dictionary && depth_ == 0 && values_ <= cap_) {
            const std::size_t next = skip_blanks_and_comments(bytes_, position_);
            position_ = next;
            if (regular_run() == "stream") {
                counted.stream = true;
                counted.end = position_;
            }
        }
        return counted;
    }

private:
    bool starts_with(std::string_view text) const { return bytes_.substr(position_).substr(0, text.size()) == text; }

    // Reads one token at the position and counts it; true when it completes
    // the outermost value.
    bool count_token() {
        const char c = bytes_[position_];
        // The two-character brackets are tested before a lone "<", which would otherwise be taken
        // for a hex string.
        if (c == '[' || starts_with("<<")) {
            position_ += c == '[' ? 1 : 2;
            ++values_;
            ++depth_;
            return false;
        }
        if (c == ']' || starts_with(">>")) {
            position_ += c == ']' ? 1 : 2;
            if (depth_ > 0) --depth_;
            return depth_ == 0;
        }
        if (c == '(') {
            skip_literal_string();
        } else if (c == '<') {
            skip_past('>');
        } else if (c == '/') {
            // The slash is a delimiter, so it must be stepped over before the run of regular
            // characters; a bare "/" still counts as one value.
            ++position_;
            regular_run();
        } else if (pdf_char_class(c) == PdfCharClass::Delimiter) {
            // A stray ")", ">", "{" or "}": the library reads it as a value of
            // its own.
            ++position_;
        } else if (regular_run() == "R" && depth_ > 0) {
            // "N G R": the two numbers before it were counted, the reference
            // is one value.
            if (values_ > 0) --values_;
            return false;
        }
        ++values_;
        return depth_ == 0;
    }

    std::string_view regular_run() {
        const std::size_t start = position_;
        while (position_ < bytes_.size() && is_pdf_regular(bytes_[position_])) ++position_;
        return bytes_.substr(start, position_ - start);
    }

    void skip_past(char end) {
        while (position_ < bytes_.size() && bytes_[position_] != end) ++position_;
        if (position_ < bytes_.size()) ++position_;
    }

    // Expects the cursor on the opening parenthesis, which raises the depth from 0 to 1. In
    // "(a(b)\))" the depth goes 1, 2, 1, the escaped parenthesis is passed over, and the last one
    // returns.
    void skip_literal_string() {
        std::size_t depth = 0;
        while (position_ < bytes_.size()) {
            const char c = bytes_[position_++];
            if (c == '\\') {
                ++position_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return;
            }
        }
        // A backslash as the last byte steps one past the end, and substr throws for a start
        // beyond the size.
        if (position_ > bytes_.size()) position_ = bytes_.size();
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
    std::uint64_t cap_ = 0;
    std::uint64_t values_ = 0;
    std::size_t depth_ = 0;
};

// A run of ASCII digits at `position`; its end, or none when there is none.
std::optional<std::size_t> digits_end(std::string_view bytes, std::size_t position) {
    std::size_t end = position;
    while (end < bytes.size() && quorvane::is_ascii_digit(bytes[end])) ++end;
    // Digits that run into another regular character are no number: "12a" gives none, "12 " gives
    // 2.
    if (end == position || (end < bytes.size() && is_pdf_regular(bytes[end]))) return std::nullopt;
    return end;
}

}  // namespace

std::size_t skip_blanks_and_comments(std::string_view bytes, std::size_t position) {
    while (position < bytes.size()) {
        const char c = bytes[position];
        if (is_pdf_whitespace(c)) {
            ++position;
        } else if (c == '%') {
            while (position < bytes.size() && bytes[position] != '\n' && bytes[position] != '\r') ++position;
        } else {
            return position;
        }
    }
    return bytes.size();
}

// Digits are only located, not converted, so their length cannot overflow anything. For "7 0
// obj<<" the number ends at 1, the generation at 3, the keyword starts at 4 and the body at 7.
std::optional<std::size_t> object_body_after_header(std::string_view bytes, std::size_t position) {
    const std::optional<std::size_t> number = digits_end(bytes, position);
    if (!number) return std::nullopt;
    const std::optional<std::size_t> generation = digits_end(bytes, skip_blanks_and_comments(bytes, *number));
    if (!generation) return std::nullopt;
    const std::size_t keyword = skip_blanks_and_comments(bytes, *generation);
    if (bytes.substr(keyword).substr(0, 3) != "obj") return std::nullopt;
    const std::size_t body = keyword + 3;
    // Rejects a longer word that merely begins with "obj", such as "object".
    if (body < bytes.size() && is_pdf_regular(bytes[body])) return std::nullopt;
    return body;
}

ValueCount count_value(std::string_view bytes, std::size_t position, std::uint64_t cap) {
    return ValueCounter(bytes, position, cap).count();
}

}  // namespace folioscope::detail

// A single pass over an object's bytes, reading tokens only as far as needed
// to tell them apart: strings are skipped with their nesting and escapes,
// names and numbers as runs of regular characters.
#include "object_value_count.hpp"

#include <cstddef>

#include "pdf_bytes.hpp"

namespace folioscope::detail {
namespace {

class ValueCounter {
public:
    explicit ValueCounter(std::string_view bytes) : bytes_(bytes) {}

    std::uint64_t count() {
        skip_header();
        while (position_ < bytes_.size()) {
            const char c = bytes_[position_];
            if (is_pdf_whitespace(c)) {
                ++position_;
            } else if (c == '%') {
                skip_comment();
            } else if (c == '(') {
                skip_literal_string();
                ++values_;
            } else if (c == '<') {
                if (next_is('<')) {
                    position_ += 2;
                } else {
                    skip_past('>');
                }
                ++values_;
            } else if (c == '[') {
                ++position_;
                ++values_;
            } else if (c == '/') {
                ++position_;
                regular_run();
                ++values_;
            } else if (pdf_char_class(c) == PdfCharClass::Delimiter) {
                ++position_;
            } else if (!count_keyword_or_number(regular_run())) {
                break;
            }
        }
        return values_;
    }

private:
    bool next_is(char c) const { return position_ + 1 < bytes_.size() && bytes_[position_ + 1] == c; }

    std::string_view regular_run() {
        const std::size_t start = position_;
        while (position_ < bytes_.size() && is_pdf_regular(bytes_[position_])) {
            ++position_;
        }
        return bytes_.substr(start, position_ - start);
    }

    // Past the "obj" keyword of the header (or nowhere, when there is none).
    void skip_header() {
        while (position_ < bytes_.size()) {
            if (is_pdf_whitespace(bytes_[position_])) {
                ++position_;
                continue;
            }
            const std::size_t start = position_;
            const std::string_view run = regular_run();
            if (run == "obj") return;
            if (run.empty()) {
                position_ = start;
                return;
            }
        }
    }

    // False at the keyword that ends the body.
    bool count_keyword_or_number(std::string_view run) {
        if (run == "stream" || run == "endobj") return false;
        // "N G R": the two numbers before it were counted, the reference is one value.
        if (run == "R") {
            if (values_ > 0) --values_;
        } else {
            ++values_;
        }
        return true;
    }

    void skip_comment() {
        while (position_ < bytes_.size() && bytes_[position_] != '\n' && bytes_[position_] != '\r') ++position_;
    }

    void skip_past(char end) {
        while (position_ < bytes_.size() && bytes_[position_] != end) ++position_;
        if (position_ < bytes_.size()) ++position_;
    }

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
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
    std::uint64_t values_ = 0;
};

}  // namespace

std::uint64_t count_object_values(std::string_view bytes) { return ValueCounter(bytes).count(); }

}  // namespace folioscope::detail

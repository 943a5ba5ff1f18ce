#include "reader/out_of_range_integers.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"
#include "reader/pdf_bytes.hpp"

namespace folioscope {

namespace {

// The most bytes between an object's offset and its "obj" keyword ("N G obj"
// with generous white space).
constexpr std::size_t kHeaderBytes = 64;

// The digits of the largest 64-bit integer, and of its negative's magnitude.
constexpr std::string_view kLargestPositive = "9223372036854775807";
constexpr std::string_view kLargestNegative = "9223372036854775808";

// A token of an optional sign and digits whose value a 64-bit integer cannot
// hold.
bool is_out_of_range_integer(std::string_view token) {
    const bool negative = !token.empty() && token.front() == '-';
    if (!token.empty() && (token.front() == '-' || token.front() == '+')) token.remove_prefix(1);
    if (!quorvane::is_ascii_digits(token)) return false;
    token.remove_prefix(std::min(token.find_first_not_of('0'), token.size()));
    const std::string_view largest = negative ? kLargestNegative : kLargestPositive;
    if (token.size() != largest.size()) return token.size() > largest.size();
    return token > largest;
}

// Offset just past the literal string that opens at `at` (nested
// parentheses and escapes followed), or the file's end.
std::size_t literal_string_end(std::string_view bytes, std::size_t at) {
    int depth = 0;
    for (std::size_t i = at; i < bytes.size(); ++i) {
        if (bytes[i] == '\\') {
            ++i;
        } else if (bytes[i] == '(') {
            ++depth;
        } else if (bytes[i] == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return bytes.size();
}

std::size_t line_end(std::string_view bytes, std::size_t at) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    return end == std::string_view::npos ? bytes.size() : end;
}

// Offset just past the "obj" keyword of the "N G obj" header at the start of
// `bytes`.
std::optional<std::size_t> value_start(std::string_view bytes) {
    const std::size_t keyword = bytes.substr(0, kHeaderBytes).find("obj");
    if (keyword == std::string_view::npos) return std::nullopt;
    for (const char c : bytes.substr(0, keyword)) {
        if ((c < '0' || c > '9') && !is_pdf_whitespace(c)) return std::nullopt;
    }
    const std::size_t end = keyword + 3;
    if (end < bytes.size() && is_pdf_regular(bytes[end])) return std::nullopt;
    return end;
}

}  // namespace

std::optional<std::string> value_without_out_of_range_integers(std::string_view file, std::size_t offset) {
    if (offset >= file.size()) return std::nullopt;
    const std::string_view bytes = file.substr(offset);
    const std::optional<std::size_t> start = value_start(bytes);
    if (!start) return std::nullopt;
    std::string value;
    bool rewritten = false;
    std::size_t copied = *start;
    for (std::size_t i = *start; i < bytes.size();) {
        const char c = bytes[i];
        if (c == '(') {
            i = literal_string_end(bytes, i);
        } else if (c == '%') {
            i = line_end(bytes, i);
        } else if (c == '<' && i + 1 < bytes.size() && bytes[i + 1] == '<') {
            i += 2;  // a dictionary opens
        } else if (c == '<') {  // a hex string
            const std::size_t close = bytes.find('>', i);
            i = close == std::string_view::npos ? bytes.size() : close + 1;
        } else if (c == '/') {  // a name, whatever its bytes
            ++i;
            while (i < bytes.size() && is_pdf_regular(bytes[i])) ++i;
        } else if (!is_pdf_regular(c)) {
            ++i;
        } else {
            std::size_t end = i;
            while (end < bytes.size() && is_pdf_regular(bytes[end])) ++end;
            const std::string_view token = bytes.substr(i, end - i);
            if (token == "endobj") {
                if (!rewritten) return std::nullopt;
                value.append(bytes.substr(copied, i - copied));
                return value;
            }
            if (token == "stream") return std::nullopt;
            if (is_out_of_range_integer(token)) {
                value.append(bytes.substr(copied, i - copied));
                value.append("null");
                copied = end;
                rewritten = true;
            }
            i = end;
        }
    }
    return std::nullopt;
}

}  // namespace folioscope

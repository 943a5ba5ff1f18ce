// Cell references and the number test of the XLSX writer.
#include <charconv>

#include "markdown/xlsx_writer.hpp"
#include "core/unicode_text.hpp"

namespace quorvane {

namespace {


std::size_t skip_digits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_ascii_digit(text[pos])) ++pos;
    return pos;
}

// Sign, digits with an optional point (a digit on at least one side), and an
// optional exponent; nothing else.
bool is_decimal_grammar(std::string_view text) {
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t integer_end = skip_digits(text, pos);
    std::size_t digits = integer_end - pos;
    pos = integer_end;
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t fraction_end = skip_digits(text, pos + 1);
        digits += fraction_end - pos - 1;
        pos = fraction_end;
    }
    if (digits == 0) return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        const std::size_t exponent_end = skip_digits(text, pos);
        if (exponent_end == pos) return false;
        pos = exponent_end;
    }
    return pos == text.size();
}

bool has_leading_zero(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return text.size() >= 2 && text.front() == '0' && text[1] != '.';
}

// True when a digit before the exponent is not zero.
bool has_nonzero_mantissa(std::string_view text) {
    for (char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

// Values outside the range of a double would be written as a number no
// application reads back; they stay texts, as nan and infinities do. A
// value too small for a double ("1e-400") is one of them: it is not zero.
bool fits_double(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    return value != 0 || !has_nonzero_mantissa(text);
}

}  // namespace

std::string xlsx_column_letters(std::size_t column) {
    std::string letters;
    while (true) {
        letters.insert(letters.begin(), static_cast<char>('A' + column % 26));
        if (column < 26) break;
        column = column / 26 - 1;
    }
    return letters;
}

bool xlsx_is_number_text(std::string_view text) {
    return is_decimal_grammar(text) && !has_leading_zero(text) && fits_double(text);
}

}  // namespace quorvane

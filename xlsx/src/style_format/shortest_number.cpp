// Numbers stored with more digits than they need: one spreadsheet program
// writes 17 significant digits ("0.96299999999999997") where the fewest that
// read back as the same double are "0.963", which is what every reader shows.
#include <charconv>
#include <optional>
#include <string>

#include "core/unicode_text.hpp"
#include "xlsx/number_format.hpp"

namespace quorvane {

namespace {

// Stored texts with fewer significant digits are what their writer meant;
// 16 is where a writer starts printing the binary value's noise.
constexpr std::size_t kLongStoredDigits = 16;
// Room for any double in plain decimal notation (about 330 characters at most).
constexpr std::size_t kTextBufferSize = 512;

// The shape of a stored number: [sign] digits [. digits] [(e|E) [sign] digits].
struct StoredNumber {
    std::size_t significant_digits = 0;  // first to last non-zero digit of the mantissa
    bool has_point = false;
    std::size_t exponent_at = std::string_view::npos;  // index of the "e" or "E"
    bool exponent_plus = false;                        // the exponent is written "E+7"
};

std::optional<StoredNumber> read_stored_number(std::string_view text) {
    StoredNumber number;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t mantissa_digits = 0, first_nonzero = 0, last_nonzero = 0;
    bool seen_nonzero = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !number.has_point) {
            number.has_point = true;
        } else if (is_ascii_digit(c)) {
            if (c != '0') {
                if (!seen_nonzero) first_nonzero = mantissa_digits;
                seen_nonzero = true;
                last_nonzero = mantissa_digits;
            }
            ++mantissa_digits;
        } else {
            break;
        }
    }
    if (mantissa_digits == 0) return std::nullopt;
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
        number.exponent_at = i++;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) number.exponent_plus = text[i++] == '+';
        if (i == text.size()) return std::nullopt;
        for (; i < text.size(); ++i) {
            if (!is_ascii_digit(text[i])) return std::nullopt;
        }
    }
    if (seen_nonzero) number.significant_digits = last_nonzero - first_nonzero + 1;
    return number;
}

// Digits of a shortest scientific text ("-9.63e-01"): those before the "e".
std::size_t scientific_digits(std::string_view scientific) {
    std::size_t count = 0;
    for (char c : scientific.substr(0, scientific.find('e'))) count += is_ascii_digit(c) ? 1 : 0;
    return count;
}

}  // namespace

bool append_shortest_stored_number(std::string& out, std::string_view stored) {
    // 16 digits and a point or exponent need at least 17 characters.
    if (stored.size() <= kLongStoredDigits) return false;
    const auto number = read_stored_number(stored);
    if (!number || number->significant_digits < kLongStoredDigits) return false;
    const bool exponent_form = number->exponent_at != std::string_view::npos;
    if (!number->has_point && !exponent_form) return false;  // integers keep their text

    double value = 0;
    const char* begin = stored.data() + (stored[0] == '+' ? 1 : 0);
    const auto parsed = std::from_chars(begin, stored.data() + stored.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != stored.data() + stored.size()) return false;

    char buffer[kTextBufferSize];
    const auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (scientific.ec != std::errc()) return false;
    const std::string_view shortest(buffer, static_cast<std::size_t>(scientific.ptr - buffer));
    if (scientific_digits(shortest) >= number->significant_digits) return false;

    if (exponent_form) {
        // "9.9999999999999995E-7" -> "1E-6": the shortest mantissa, the
        // stored exponent letter and sign style, the exponent without padding.
        const std::size_t e = shortest.find('e');
        const bool negative = shortest[e + 1] == '-';
        std::string_view exponent_digits = shortest.substr(e + 2);  // after "e-" or "e+"
        while (exponent_digits.size() > 1 && exponent_digits.front() == '0') exponent_digits.remove_prefix(1);
        out.append(shortest.substr(0, e));
        out.push_back(stored[number->exponent_at]);
        if (negative) {
            out.push_back('-');
        } else if (number->exponent_plus) {
            out.push_back('+');
        }
        out.append(exponent_digits);
        return true;
    }
    const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (fixed.ec != std::errc()) return false;
    out.append(buffer, fixed.ptr);
    return true;
}

}  // namespace quorvane

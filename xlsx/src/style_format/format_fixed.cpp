// Fixed-point writing of numbers with optional thousands separators.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "xlsx/number_format.hpp"

namespace quorvane {

namespace {

// Wide enough for the largest double (309 integer digits) with the most
// decimals a format may ask for.
constexpr std::size_t kFixedBufferSize = 320 + kMaxFormatDecimals + 8;

// Expects a magnitude without a sign and a buffer of kFixedBufferSize characters. A finite result
// is a view into that buffer, so it must be used before the buffer goes.
std::string_view write_magnitude(char* buffer, double magnitude, std::uint64_t decimals) {
    if (std::isnan(magnitude)) return "NaN";
    if (std::isinf(magnitude)) return "inf";
    const auto result = std::to_chars(buffer, buffer + kFixedBufferSize, magnitude,
                                      std::chars_format::fixed, static_cast<int>(decimals));
    return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

void append_grouped(std::string& out, std::string_view digits) {
    if (digits.size() <= 3) {
        out.append(digits);
        return;
    }
    // The first group takes the odd digits: "1234567" has a lead of 1 and gives "1,234,567". A
    // remainder of 0 becomes 3, or "123456" would start with a comma.
    std::size_t lead = digits.size() % 3;
    if (lead == 0) lead = 3;
    out.append(digits.substr(0, lead));
    for (std::size_t i = lead; i < digits.size(); i += 3) {
        out.push_back(',');
        out.append(digits.substr(i, 3));
    }
}

// Lets append_fixed leave out the minus when rounding leaves nothing: -0.001 with two decimals is
// written "0.00".
bool is_unsigned_zero_text(std::string_view text) {
    return text == "0" || text == "0.0" || text == "0.00";
}

}  // namespace

std::string group_thousands(std::string_view digits) {
    std::string out;
    append_grouped(out, digits);
    return out;
}

void append_fixed(std::string& out, double value, std::uint64_t decimals, bool thousands) {
    char buffer[kFixedBufferSize];
    const std::string_view text =
        write_magnitude(buffer, std::fabs(value), std::min(decimals, kMaxFormatDecimals));
    if (std::signbit(value) && !is_unsigned_zero_text(text)) out.push_back('-');
    if (!thousands) {
        out.append(text);
        return;
    }
    // Only the integer part is grouped: "1234.50" becomes "1,234" followed by ".50". Without a
    // point the whole text is grouped.
    const auto point = text.find('.');
    append_grouped(out, text.substr(0, point));
    if (point != std::string_view::npos) out.append(text.substr(point));
}

std::string format_fixed(double value, std::uint64_t decimals, bool thousands) {
    std::string out;
    append_fixed(out, value, decimals, thousands);
    return out;
}

}  // namespace quorvane

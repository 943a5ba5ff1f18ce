// Finding object headers and object-stream header pairs by scanning bytes.
#include "object_headers.hpp"

#include <cstdint>
#include <limits>

#include "object_value_count.hpp"
#include "pdf_bytes.hpp"

namespace folioscope::detail {
namespace {

// Where the "N G obj" header that ends with the "obj" keyword at `keyword`
// starts: the two numbers and the blanks between them, walked back.
std::optional<std::size_t> header_before_keyword(std::string_view file, std::size_t keyword) {
    // With "12 0 obj" and the keyword at 5, the first round walks back over the blank and "0", the
    // second over the blank and "12", leaving 0.
    std::size_t at = keyword;
    for (int number = 0; number < 2; ++number) {
        const std::size_t blanks_end = at;
        while (at > 0 && is_pdf_whitespace(file[at - 1])) --at;
        // At least one blank must follow each number, which also turns away the "obj" inside
        // "endobj".
        if (at == blanks_end) return std::nullopt;
        const std::size_t digits_end = at;
        while (at > 0 && file[at - 1] >= '0' && file[at - 1] <= '9') --at;
        if (at == digits_end) return std::nullopt;
    }
    // A regular character right before the digits makes them the tail of a longer token, as in
    // "x12 0 obj", so no header starts there.
    if (at > 0 && is_pdf_regular(file[at - 1])) return std::nullopt;
    return at;
}

}  // namespace

// Reads two numbers and does not look for "obj" itself: the caller must know that a header starts
// here.
std::optional<int> zero_generation_number_at(std::string_view file, std::size_t header) {
    std::uint64_t numbers[2] = {0, 0};
    std::size_t position = header;
    for (std::uint64_t& number : numbers) {
        position = skip_blanks_and_comments(file, position);
        const std::size_t start = position;
        for (; position < file.size() && file[position] >= '0' && file[position] <= '9'; ++position) {
            // Ten digits hold every positive int and cannot overflow the 64-bit sum; the exact
            // range is tested once both numbers are read.
            if (position - start >= 10) return std::nullopt;
            number = number * 10 + static_cast<std::uint64_t>(file[position] - '0');
        }
        if (position == start) return std::nullopt;
    }
    if (numbers[1] != 0 || numbers[0] == 0 || numbers[0] > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    return static_cast<int>(numbers[0]);
}

std::map<int, std::size_t> object_headers(std::string_view file, const std::set<int>& wanted) {
    std::map<int, std::size_t> headers;
    for (std::size_t keyword = file.find("obj"); keyword != std::string_view::npos;
         keyword = file.find("obj", keyword + 3)) {
        const std::size_t after = keyword + 3;
        // Skips longer words that merely begin with "obj", such as "object".
        if (after < file.size() && is_pdf_regular(file[after])) continue;
        const std::optional<std::size_t> header = header_before_keyword(file, keyword);
        if (!header) continue;
        const std::optional<int> number = zero_generation_number_at(file, *header);
        // The scan runs forward, so assigning replaces an earlier header of the same number with
        // the later one.
        if (number && wanted.count(*number) > 0) headers[*number] = *header;
    }
    return headers;
}

std::size_t listed_pairs(std::string_view header) {
    std::size_t numbers = 0;
    for (std::size_t at = 0; at < header.size();) {
        if (!is_pdf_regular(header[at])) {
            ++at;
            continue;
        }
        ++numbers;
        while (at < header.size() && is_pdf_regular(header[at])) ++at;
    }
    // Tokens are counted whether or not they are digits, and an odd one at the end is dropped: "5
    // 0 7" lists one pair.
    return numbers / 2;
}

}  // namespace folioscope::detail

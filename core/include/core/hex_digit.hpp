#pragma once
// The value of one hexadecimal digit, as the readers of every format need it
// (PDF names, strings and CMaps, JSON escapes).

namespace quorvane {

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other byte.
constexpr int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace quorvane

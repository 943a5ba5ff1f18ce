/*
 * Turns 1-based column numbers into spreadsheet letters and joins them with a row number into a
 * reference; zero gives no letters.
 */
#include "xlsx/column_letters.hpp"

#include <algorithm>

namespace quorvane {

void append_column_letters(std::string& out, std::uint64_t number) {
    // Bijective base 26, produced least significant letter first.
    char letters[16];
    int count = 0;
    while (number > 0) {
        // Digits run from 1 to 26, hence the decrement: 28 becomes 27, giving B, then 1, giving A:
        // "AB".
        --number;
        letters[count++] = static_cast<char>('A' + number % 26);
        number /= 26;
    }
    while (count > 0) out.push_back(letters[--count]);
}

std::string column_letters(std::uint64_t number) {
    std::string out;
    append_column_letters(out, number);
    return out;
}

std::string cell_reference(std::uint64_t column, std::uint64_t row) {
    std::string out = column_letters(column);
    out += std::to_string(row);
    return out;
}

}  // namespace quorvane

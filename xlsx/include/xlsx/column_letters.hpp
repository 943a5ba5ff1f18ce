#pragma once
// Spreadsheet column letters: 1 "A", 26 "Z", 27 "AA", 703 "AAA".
#include <cstdint>
#include <string>

namespace quorvane {

// Appends the letters of the 1-based column `number` (callers pass at least 1).
void append_column_letters(std::string& out, std::uint64_t number);
std::string column_letters(std::uint64_t number);

// "C12": the letters of the 1-based column followed by the 1-based row.
std::string cell_reference(std::uint64_t column, std::uint64_t row);

}  // namespace quorvane

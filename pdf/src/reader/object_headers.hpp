#pragma once
// The "N G obj" headers of a file found by scanning its bytes, and the
// number pairs of an object stream's header, for a reader that finds objects
// where the cross-reference table does not place them. Used by files
// compiled as C++17 (see reader_library.hpp), so this header stays within it.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace folioscope::detail {

// The object number of an "N G obj" header that starts at `header`, when
// its generation is 0.
std::optional<int> zero_generation_number_at(std::string_view file, std::size_t header);

// The "N 0 obj" headers of the file whose number is one of `wanted`, by
// object number; the last one of a number wins, as in a table rebuilt from
// the file.
std::map<int, std::size_t> object_headers(std::string_view file, const std::set<int>& wanted);

// How many number pairs an object stream's header (its bytes before /First) lists.
std::size_t listed_pairs(std::string_view header);

}  // namespace folioscope::detail

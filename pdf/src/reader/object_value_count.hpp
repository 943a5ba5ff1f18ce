#pragma once
// Counts the values of an "N G obj" body as it stands in the file, without
// building them: what the PDF library would make objects of when it parses
// it. Used before the library reads anything, so this header stays within
// C++17 (see reader_library.hpp).
#include <cstdint>
#include <string_view>

namespace folioscope::detail {

// The values of the body that starts with the "N G obj" header at the start
// of `bytes`: every number, name, string, keyword value, array and
// dictionary, a "N G R" reference counted once. Counting stops at the
// "stream" or "endobj" keyword or at the end of `bytes`, so a stream's data
// is never read.
std::uint64_t count_object_values(std::string_view bytes);

}  // namespace folioscope::detail

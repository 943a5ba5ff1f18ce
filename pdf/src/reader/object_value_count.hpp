#pragma once
// Counts the values of one PDF object as the PDF library reads it, without
// building them: every number, name, string, keyword, array and dictionary
// (a "N G R" reference counted once). The tokens are told apart by the
// library's lexical rules: white space and comments between tokens, strings
// with their nesting and escapes, names and numbers as runs of regular
// characters. A keyword never ends an array or a dictionary ("endobj" inside
// one is a value the library reads on past); only the bracket that closes
// the outermost container does, or the end of the bytes. Used by files
// compiled as C++17 (see reader_library.hpp), so this header stays within it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace folioscope::detail {

// Where the first token at or after `position` starts, past white space and
// comments; the size of the bytes when none follows.
std::size_t skip_blanks_and_comments(std::string_view bytes, std::size_t position);

// An "N G obj" header that starts at `position` (no blanks before it): where
// the object's body starts, just past "obj".
std::optional<std::size_t> object_body_after_header(std::string_view bytes, std::size_t position);

struct ValueCount {
    std::uint64_t values = 0;
    std::size_t start = 0;  // where the value's first token starts
    std::size_t end = 0;    // just past the value (past "stream" for a stream)
    bool stream = false;    // a dictionary followed by the "stream" keyword
};

// Counts the one value that starts at or after `position`. Counting stops
// early once more than `cap` values are seen (the count is then over `cap`).
ValueCount count_value(std::string_view bytes, std::size_t position, std::uint64_t cap);

}  // namespace folioscope::detail

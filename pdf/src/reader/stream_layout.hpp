#pragma once
// Where a stream object's data lies in the file and how it is stored, read
// from its dictionary as the strict object parser gives it. Used by files
// compiled as C++17 (see reader_library.hpp), so this header stays within it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "reader/object_parser.hpp"

namespace folioscope::detail {

// The integer of a dictionary entry held directly, or none.
std::optional<std::int64_t> direct_integer(const ParsedObject& dictionary, std::string_view key);

// Whether the value at `index` is the name `name`.
bool is_name(const ParsedObject& object, std::uint32_t index, std::string_view name);

// Whether the stream's data is plain or plain Flate data: no filter, or
// FlateDecode alone without parameters. None for any other filters.
std::optional<bool> flate_or_plain(const ParsedObject& dictionary);

// Where a stream's data starts: past the blanks and the end of line that
// follow the "stream" keyword, as the library finds it.
std::size_t stream_data_start(std::string_view file, std::size_t after_keyword);

// The stored data of a stream whose data starts at `data`: its direct Length,
// or up to the "endstream" keyword.
std::string_view stored_data(std::string_view file, const ParsedObject& dictionary, std::size_t data);

}  // namespace folioscope::detail

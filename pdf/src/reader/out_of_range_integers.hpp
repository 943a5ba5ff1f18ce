#pragma once
// Integers past 64 bits in an object's bytes. The PDF library refuses a whole
// object for one such number, so a page or page tree node holding one would
// be lost with everything else it holds. The reader gives the library such
// an object again with each of those numbers written as null: the entry or
// element holding one then reads as an invalid value does, and is passed
// over where it is used. Compiled with the library's C++17 files, so this
// header uses nothing newer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace folioscope {

// The value of the object whose "N G obj" header starts at `offset` of the
// file (the bytes between "obj" and "endobj"), with every integer out of the
// 64-bit range written as "null". None when it holds no such integer, is a
// stream, or has no "endobj" within the file.
std::optional<std::string> value_without_out_of_range_integers(std::string_view file, std::size_t offset);

}  // namespace folioscope

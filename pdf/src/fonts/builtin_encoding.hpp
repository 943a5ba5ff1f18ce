#pragma once
// The built-in encoding of an embedded Type 1 or CFF font program: the glyph
// each one-byte code selects when the PDF gives no base encoding of its own.
// A Type 1 program states it in its clear-text part, as an "/Encoding" array
// of "dup <code> /<glyph> put" entries or as "/Encoding StandardEncoding def";
// a CFF program in its Encoding (or the standard encoding through its
// charset). Glyph names are turned into characters through the glyph list.
#include <optional>
#include <string_view>

#include "encodings/standard_encodings.hpp"
#include "reader/reader.hpp"

namespace folioscope {

struct BuiltinEncoding {
  EncodingTable code_points{};  // undefined_code_point where the program gives no usable glyph
  bool is_standard = false;     // the program uses StandardEncoding
};

// At most this many bytes of a Type 1 program are read for its encoding: the
// clear-text part that holds it comes first and is far smaller.
inline constexpr std::size_t type1_clear_text_cap = 64 * 1024;

// The encoding stated in the clear-text part of a Type 1 program (the part
// before "eexec", read no further than `type1_clear_text_cap` bytes). None
// when it states none, or only entries no glyph name of which resolves.
std::optional<BuiltinEncoding> type1_builtin_encoding(std::string_view program);

// The encoding of a bare CFF program (FontFile3 of Subtype Type1C) that is
// not CID-keyed. None when it cannot be read or gives no usable entry.
std::optional<BuiltinEncoding> cff_builtin_encoding(std::string_view program);

// A program whose built-in encoding can be read: a Type 1 program
// ("FontFile"), or a CFF program ("FontFile3" of Subtype "Type1C", compact).
struct BuiltinEncodingProgram {
  Object stream;
  bool compact = false;
};

// The program that a FontDescriptor embeds by reference when it is one of
// those: its "FontFile2" or "FontFile3" entry when that is a reference (then
// it must be a Type1C stream), else its "FontFile" entry.
std::optional<BuiltinEncodingProgram> builtin_encoding_program(const Object& descriptor);

// The program's encoding, read as a CFF program when `compact`, else as a
// Type 1 program.
std::optional<BuiltinEncoding> program_builtin_encoding(std::string_view program, bool compact);

}  // namespace folioscope

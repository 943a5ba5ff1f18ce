#pragma once
// A strict parser of PDF objects as they stand in a file: one direct value
// of an object stream, or an "N G obj ... endobj" body. It reads null,
// booleans, integers, reals, names, literal and hex strings, arrays,
// dictionaries and "N G R" references, and nothing else: any token it does
// not know, an unbalanced delimiter, a key that is not a name, a repeated
// key, a number out of range, a comment, a stream, nesting or a value count
// over its limits, fails the whole parse, and the caller reads the object
// through the PDF library instead. So a parse that succeeds reads exactly
// what the library reads.
//
// A parsed object is one flat list of values in document order: a container
// is followed by its items (a dictionary by key, value, key, value...), and
// each value knows where its subtree ends. Names and strings without escapes
// are views into the parsed bytes, which must outlive the object.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reader/pdf_object.hpp"

namespace folioscope {

enum class ParsedKind : std::uint8_t { Null, Boolean, Integer, Real, Name, String, Array, Dictionary, Reference };

struct ParsedValue {
    ParsedKind kind = ParsedKind::Null;
    bool boolean = false;
    bool owns_text = false;      // the text is in ParsedObject::text, not in the source
    std::uint32_t end = 0;       // index just past this value's subtree
    std::uint32_t count = 0;     // array items, or dictionary entries
    std::uint32_t text_offset = 0;
    std::uint32_t text_size = 0;
    std::int64_t integer = 0;
    double real = 0;
    ObjectId reference;
};

struct ParsedObject {
    std::string_view source;  // the bytes parsed
    std::string text;         // names and strings whose escapes were decoded
    std::vector<ParsedValue> values;  // values[0] is the object itself

    // A name's bytes (without the "/", escapes decoded) or a string's bytes.
    std::string_view text_of(const ParsedValue& value) const {
        const std::string_view from = value.owns_text ? std::string_view(text) : source;
        return from.substr(value.text_offset, value.text_size);
    }
    // The index of a dictionary's value for `key`, or none.
    std::optional<std::uint32_t> find(std::uint32_t dictionary, std::string_view key) const;
};

// The kind of object a parsed value reads as (a reference: null).
ObjectKind object_kind_of(ParsedKind kind);

// The value that starts at `offset` of an object stream's data. Only arrays
// and dictionaries are taken: a lone number may be the start of a reference
// that only the library's reading settles.
std::optional<ParsedObject> parse_stream_member(std::string_view data, std::size_t offset);

// The object whose "N G obj" header starts at `offset` of the file, when the
// header names `id` and "endobj" follows the value (a stream is refused).
// Arrays and dictionaries only, as above.
std::optional<ParsedObject> parse_indirect_object(std::string_view file, std::size_t offset, ObjectId id);

// The header of an object stream: `count` pairs of object number and offset
// before byte `first`. Gives where each member's bytes lie in `data`: from
// its offset up to the next member's (or the end of the data). A number
// listed twice maps to none, so its objects are read by the library. Fails
// when the header is not `count` pairs of plain integers, or its offsets do
// not rise strictly within the data.
struct MemberSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};
using ObjectStreamOffsets = std::unordered_map<std::uint32_t, std::optional<MemberSpan>>;
std::optional<ObjectStreamOffsets> parse_object_stream_header(std::string_view data, std::size_t count,
                                                              std::size_t first);

// Whether `id` may be a member of object stream `stream`: members have
// generation 0 only, and a stream does not hold itself.
inline bool may_be_member(ObjectId id, std::uint32_t stream) { return id.generation == 0 && id.number != stream; }

// The bytes member `number` of a decoded object stream is read from: the
// stream's data up to the member's end (so it is read within its own
// bytes), and where it starts. None when the header lists it not, or twice.
struct MemberBytes {
    std::string_view data;
    std::size_t start = 0;
};
std::optional<MemberBytes> member_bytes_in(std::string_view data, const ObjectStreamOffsets& offsets,
                                           std::uint32_t number);

}  // namespace folioscope

#pragma once
// Reads a document's objects with the strict object parser, straight from
// where the cross-reference table says they are: a member of an object
// stream (decoded once through the document, with its budget and caps, and
// kept for later members), or, in an unencrypted file, an "N G obj" body at
// its file offset. Whatever it declines (a damaged or unusual object, an
// object of an encrypted file's body, a stream past the kept-bytes cap) the
// caller reads through the document's Objects, which give the same value.
//
// For walks that read many small objects, where the library would parse
// every object of a stream to give one. One reader belongs to one walk: it
// and its document must outlive the objects it gives, which point into the
// kept streams and the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reader/object_parser.hpp"
#include "reader/reader.hpp"

namespace folioscope {

class ParsedObjectReader {
public:
    explicit ParsedObjectReader(const Document& document);

    // The object with this id, or null when the reader declines it.
    std::shared_ptr<const ParsedObject> read(ObjectId id);

    // Whether the library reads the object as something other than null:
    // true for an object this reader reads, false for a member of an object
    // stream that is the keyword null alone; none when only the library can
    // tell. Spares the library parsing a whole stream to find one null.
    std::optional<bool> exists(ObjectId id);

    // Decoded object-stream bytes kept so far.
    std::size_t kept_bytes() const { return kept_bytes_; }

private:
    // An object stream's decoded data and header; unusable when it could
    // not be decoded, its header could not be read, or it was past the cap.
    struct ObjectStream {
        bool usable = false;
        std::string data;
        ObjectStreamOffsets offsets;
    };

    // Where the member `id` lies. None when `id` is not a member this reader
    // reads.
    std::optional<MemberBytes> member_bytes(ObjectId id, std::uint32_t stream);
    std::vector<XrefLocation>::const_iterator location_of(ObjectId id) const;
    const ObjectStream& object_stream(std::uint32_t number);
    bool load_object_stream(std::uint32_t number, ObjectStream& stream);

    const Document& document_;
    std::vector<XrefLocation> xref_;
    bool encrypted_ = true;
    std::unordered_map<std::uint32_t, ObjectStream> streams_;
    std::size_t kept_bytes_ = 0;
};

}  // namespace folioscope

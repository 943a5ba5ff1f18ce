// The parsed object reader: cross-reference lookup, object streams decoded
// once and kept within their cap, and the strict parse of each object.
#include "reader/parsed_object_reader.hpp"

#include <algorithm>

#include "core/limits.hpp"

namespace folioscope {
namespace {

namespace limits = quorvane::limits;

std::optional<std::size_t> non_negative(const Object& value) {
    const auto number = value.as_integer();
    if (!number || *number < 0) return std::nullopt;
    return static_cast<std::size_t>(*number);
}

}  // namespace

ParsedObjectReader::ParsedObjectReader(const Document& document)
    : document_(document), xref_(document.xref_locations()), encrypted_(document.is_encrypted()) {}

std::shared_ptr<const ParsedObject> ParsedObjectReader::read(ObjectId id) {
    const auto location = std::lower_bound(xref_.begin(), xref_.end(), id,
                                           [](const XrefLocation& entry, ObjectId key) { return entry.id < key; });
    if (location == xref_.end() || location->id != id) return nullptr;
    std::optional<ParsedObject> parsed;
    if (location->kind == XrefLocation::Kind::InObjectStream) {
        // Members of object streams have generation 0 only, and a stream
        // does not hold itself.
        if (id.generation != 0 || id.number == location->stream) return nullptr;
        const ObjectStream& stream = object_stream(location->stream);
        if (!stream.usable) return nullptr;
        const auto member = stream.offsets.find(id.number);
        if (member == stream.offsets.end() || !member->second) return nullptr;
        // A member is read within its own bytes, up to the next member.
        const MemberSpan span = *member->second;
        parsed = parse_stream_member(std::string_view(stream.data).substr(0, span.end), span.start);
    } else if (!encrypted_) {
        // An encrypted file's body strings are encrypted one by one; only
        // the library decrypts them.
        parsed = parse_indirect_object(document_.bytes(), location->offset, id);
    }
    if (!parsed) return nullptr;
    return std::make_shared<const ParsedObject>(std::move(*parsed));
}

const ParsedObjectReader::ObjectStream& ParsedObjectReader::object_stream(std::uint32_t number) {
    const auto [entry, inserted] = streams_.try_emplace(number);
    if (inserted) {
        // The members are parsed here, not by the library.
        document_.read_object_streams_apart([&] { entry->second.usable = load_object_stream(number, entry->second); });
    }
    return entry->second;
}

bool ParsedObjectReader::load_object_stream(std::uint32_t number, ObjectStream& stream) {
    if (kept_bytes_ >= limits::pdf_parsed_object_stream_bytes) return false;
    const std::optional<Object> object = document_.object(ObjectId{number, 0});
    if (!object || !object->is_stream()) return false;
    const Object dictionary = object->stream_dict();
    const auto count = non_negative(dictionary.get("N"));
    const auto first = non_negative(dictionary.get("First"));
    if (!dictionary.get("Type").is_name("ObjStm") || !count || !first) return false;
    auto decoded = document_.decoded_stream_data(*object);
    if (!decoded || decoded->size() > limits::pdf_parsed_object_stream_bytes - kept_bytes_) return false;
    auto offsets = parse_object_stream_header(*decoded, *count, *first);
    if (!offsets) return false;
    kept_bytes_ += decoded->size();
    stream.data = std::move(*decoded);
    stream.offsets = std::move(*offsets);
    return true;
}

}  // namespace folioscope

// The parsed object reader: cross-reference lookup, object streams decoded
// once and kept within their cap, and the strict parse of each object.
#include "reader/parsed_object_reader.hpp"

#include <algorithm>

#include "core/limits.hpp"
#include "pdf_bytes.hpp"

namespace folioscope {
namespace {

namespace limits = quorvane::limits;

// Gives none for a negative integer and for a value `as_integer` cannot read, such as the null
// object of an absent key; 0 is accepted. The sign is tested before the cast, which would turn -1
// into a huge size.
std::optional<std::size_t> non_negative(const Object& value) {
    const auto number = value.as_integer();
    if (!number || *number < 0) return std::nullopt;
    return static_cast<std::size_t>(*number);
}

// Whether a member's bytes are the keyword null alone, between white space
// (NUL counts, as the object syntax has it): the library reads null there.
bool is_lone_null(std::string_view bytes) {
    std::size_t start = 0;
    std::size_t end = bytes.size();
    while (start < end && is_pdf_whitespace(bytes[start])) ++start;
    while (end > start && is_pdf_whitespace(bytes[end - 1])) --end;
    return bytes.substr(start, end - start) == "null";
}

}  // namespace

ParsedObjectReader::ParsedObjectReader(const Document& document)
    : document_(document), xref_(document.xref_locations()), encrypted_(document.is_encrypted()) {}

std::vector<XrefLocation>::const_iterator ParsedObjectReader::location_of(ObjectId id) const {
    // The search needs `xref_` in id order. It stops at the first entry not below `id`, which may
    // be another object: with ids 3 and 7 held, looking for 5 stops at 7, so the equality test
    // below turns that into "not found".
    const auto location = std::lower_bound(xref_.begin(), xref_.end(), id,
                                           [](const XrefLocation& entry, ObjectId key) { return entry.id < key; });
    return location != xref_.end() && location->id == id ? location : xref_.end();
}

std::optional<MemberBytes> ParsedObjectReader::member_bytes(ObjectId id, std::uint32_t stream_number) {
    if (!may_be_member(id, stream_number)) return std::nullopt;
    const ObjectStream& stream = object_stream(stream_number);
    if (!stream.usable) return std::nullopt;
    return member_bytes_in(stream.data, stream.offsets, id.number);
}

std::optional<bool> ParsedObjectReader::exists(ObjectId id) {
    if (read(id)) return true;
    const auto location = location_of(id);
    if (location == xref_.end() || location->kind != XrefLocation::Kind::InObjectStream) return std::nullopt;
    const std::optional<MemberBytes> member = member_bytes(id, location->stream);
    if (!member) return std::nullopt;
    // A failed parse does not prove the object is null, so only the lone keyword gives false;
    // other bytes leave the answer to the library.
    if (is_lone_null(member->data.substr(member->start))) return false;
    return std::nullopt;
}

// Null means declined, not that the object is missing: an id without an entry, an unusable stream
// and a failed parse all end the same way.
std::shared_ptr<const ParsedObject> ParsedObjectReader::read(ObjectId id) {
    const auto location = location_of(id);
    if (location == xref_.end()) return nullptr;
    std::optional<ParsedObject> parsed;
    if (location->kind == XrefLocation::Kind::InObjectStream) {
        const std::optional<MemberBytes> member = member_bytes(id, location->stream);
        if (!member) return nullptr;
        parsed = parse_stream_member(member->data, member->start);
    } else if (!encrypted_) {
        // An encrypted file's body strings are encrypted one by one; only
        // the library decrypts them.
        parsed = parse_indirect_object(document_.bytes(), location->offset, id);
    }
    if (!parsed) return nullptr;
    return std::make_shared<const ParsedObject>(std::move(*parsed));
}

const ParsedObjectReader::ObjectStream& ParsedObjectReader::object_stream(std::uint32_t number) {
    // The entry is made before loading, so a stream that fails stays in the map as unusable and is
    // not tried again. Rehashing an unordered_map does not move its elements, so views into
    // streams kept earlier hold while others are added.
    const auto [entry, inserted] = streams_.try_emplace(number);
    if (inserted) {
        // The members are parsed here, not by the library.
        document_.read_object_streams_apart([&] { entry->second.usable = load_object_stream(number, entry->second); });
    }
    return entry->second;
}

bool ParsedObjectReader::load_object_stream(std::uint32_t number, ObjectStream& stream) {
    // Checked before any decoding, and it keeps the subtraction below from wrapping around.
    if (kept_bytes_ >= limits::pdf_parsed_object_stream_bytes) return false;
    // Object streams have generation 0 by the PDF standard, so the number alone names one.
    const std::optional<Object> object = document_.object(ObjectId{number, 0});
    if (!object || !object->is_stream()) return false;
    const Object dictionary = object->stream_dict();
    const auto count = non_negative(dictionary.get("N"));
    const auto first = non_negative(dictionary.get("First"));
    if (!dictionary.get("Type").is_name("ObjStm") || !count || !first) return false;
    auto decoded = document_.decoded_stream_data(*object);
    // With a cap of 100 and 70 kept, a stream of 40 is declined but a later one of 30 still fits.
    if (!decoded || decoded->size() > limits::pdf_parsed_object_stream_bytes - kept_bytes_) return false;
    auto offsets = parse_object_stream_header(*decoded, *count, *first);
    if (!offsets) return false;
    // Counted only once the header has parsed, so a declined stream takes nothing from the cap.
    kept_bytes_ += decoded->size();
    stream.data = std::move(*decoded);
    stream.offsets = std::move(*offsets);
    return true;
}

}  // namespace folioscope

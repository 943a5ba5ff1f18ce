// Compiled as C++17 (see reader_library.hpp).
#include "lone_stream_members.hpp"

#include <qpdf/Pipeline.hh>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "capped_sink.hpp"
#include "core/limits.hpp"
#include "plain_flate_stream.hpp"

namespace folioscope::detail {
namespace {

namespace limits = quorvane::limits;

std::optional<std::size_t> non_negative(QPDFObjectHandle value) {
    if (!value.isInteger() || value.getIntValue() < 0) return std::nullopt;
    return static_cast<std::size_t>(value.getIntValue());
}

}  // namespace

LoneStreamMembers::LoneStreamMembers(QPDF& qpdf, QPDFObjectHandle catalog, const InflatedObjectStreams& inflated)
    : qpdf_(qpdf), inflated_(inflated), xref_(qpdf.getXRefTable()) {
    // The library has parsed the catalog's stream to find the catalog.
    parsed_by_library(catalog.getObjGen());
}

std::optional<int> LoneStreamMembers::stream_of(QPDFObjGen id) {
    // Members of object streams have generation 0 only.
    if (id.getGen() != 0) return std::nullopt;
    const auto entry = xref_.find(id);
    if (entry == xref_.end() || entry->second.getType() != 2) return std::nullopt;
    const int stream = entry->second.getObjStreamNumber();
    if (stream <= 0 || stream == id.getObj()) return std::nullopt;
    return stream;
}

void LoneStreamMembers::parsed_by_library(QPDFObjGen id) {
    if (const std::optional<int> stream = stream_of(id)) parsed_streams_.insert(*stream);
}

void LoneStreamMembers::forget_decoded() {
    streams_.clear();
    kept_bytes_ = 0;
}

// A failure of the library on the way leaves the object to it.
bool LoneStreamMembers::give(QPDFObjGen id, std::string_view key) {
    try {
        return give_or_throw(id, key);
    } catch (const std::exception&) {
        return false;
    }
}

bool LoneStreamMembers::give_or_throw(QPDFObjGen id, std::string_view key) {
    // Once the library has warned (above all when it rebuilt the
    // cross-reference table, which may then place an object elsewhere than
    // the table held here says), every object is left to it.
    if (qpdf_.anyWarnings()) return false;
    const std::optional<int> stream = stream_of(id);
    if (!stream || parsed_streams_.count(*stream) > 0) return false;
    const DecodedStream* members = decoded(*stream);
    if (members == nullptr) return false;
    const auto member = members->members.find(static_cast<std::uint32_t>(id.getObj()));
    if (member == members->members.end() || !member->second) return false;
    // A member is read within its own bytes, up to the next member.
    const std::string_view bytes = std::string_view(*members->data).substr(0, member->second->end);
    const std::optional<ParsedObject> parsed = parse_stream_member(bytes, member->second->start);
    if (!parsed || parsed->values.empty() || parsed->values[0].kind != ParsedKind::Dictionary) return false;
    if (!key.empty() && !parsed->find(0, key)) return false;
    const std::string text(bytes.substr(member->second->start));
    qpdf_.replaceObject(id, QPDFObjectHandle::parse(&qpdf_, text, "object stream member"));
    return true;
}

// Reading the stored bytes moves the library to the stream's data, where the
// value budget inflates it (unless it has already): a plain Flate stream it
// keeps is shared, not inflated again. Null when none is kept or it is past
// the cap of kept bytes.
std::shared_ptr<const std::string> LoneStreamMembers::kept_inflation(QPDFObjectHandle& stream, int number) const {
    std::string stored;
    if (!plain_flate_stored_bytes(stream, stored)) return nullptr;
    auto kept = inflated_.find(static_cast<std::uint32_t>(number), stored);
    if (!kept || kept->size() > limits::pdf_parsed_object_stream_bytes - kept_bytes_) return nullptr;
    return kept;
}

// Each stream is decoded once; what was decoded is kept up to the cap of
// decoded object-stream bytes a reader keeps, and a stream past it is left
// to the library.
const LoneStreamMembers::DecodedStream* LoneStreamMembers::decoded(int number) {
    const auto [entry, inserted] = streams_.try_emplace(number);
    if (!inserted) return entry->second ? &*entry->second : nullptr;
    QPDFObjectHandle stream = qpdf_.getObject(number, 0);
    if (!stream.isStream()) return nullptr;
    QPDFObjectHandle dictionary = stream.getDict();
    const std::optional<std::size_t> count = non_negative(dictionary.getKey("/N"));
    const std::optional<std::size_t> first = non_negative(dictionary.getKey("/First"));
    if (!dictionary.getKey("/Type").isNameAndEquals("/ObjStm") || !count || !first) return nullptr;
    DecodedStream decoded;
    decoded.data = kept_inflation(stream, number);
    if (!decoded.data) {
        std::string data;
        CappedSink sink(data, limits::pdf_parsed_object_stream_bytes - kept_bytes_);
        bool filtered = false;
        if (!stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_specialized, true, false) || !filtered) return nullptr;
        decoded.data = std::make_shared<const std::string>(std::move(data));
    }
    std::optional<ObjectStreamOffsets> members = parse_object_stream_header(*decoded.data, *count, *first);
    if (!members) return nullptr;
    kept_bytes_ += decoded.data->size();
    decoded.members = std::move(*members);
    entry->second = std::move(decoded);
    return &*entry->second;
}

}  // namespace folioscope::detail

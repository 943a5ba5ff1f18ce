// libFuzzer target: a loaded document's objects read through both of the
// reader's roads. Loading gives object-stream members to the library alone,
// from streams the value budget inflated; then every object the
// cross-reference table lists is read by the strict parser (from the file's
// bytes, or from its object stream) and through the document, and every
// object stream is decoded through the document twice: bytes given both
// times must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "reader/parsed_object_reader.hpp"
#include "reader/reader.hpp"

namespace {

// Objects read per input: enough for every seed, few enough that an input
// listing millions of entries stays quick.
constexpr std::size_t kObjectsRead = 4096;

void decode_twice(const folioscope::Document& document, std::uint32_t number) {
    const std::optional<folioscope::Object> stream = document.object({number, 0});
    if (!stream || !stream->is_stream()) return;
    const auto first = document.decoded_stream_data(*stream);
    const auto second = document.decoded_stream_data(*stream);
    // The decode budget may run out between the two; bytes given twice agree.
    if (first && second && *first != *second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace folioscope;
    auto document = Document::load_borrowed(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) return 0;
    const std::vector<XrefLocation> locations = document->xref_locations();
    std::set<std::uint32_t> object_streams;
    {
        ParsedObjectReader parser(*document);
        std::size_t read = 0;
        for (const XrefLocation& location : locations) {
            if (++read > kObjectsRead) break;
            if (location.kind == XrefLocation::Kind::InObjectStream) object_streams.insert(location.stream);
            const auto parsed = parser.read(location.id);
            if (parsed && parsed->values.empty()) std::abort();
            static_cast<void>(parser.exists(location.id));
            if (const auto object = document->object(location.id)) static_cast<void>(object->kind());
        }
    }
    for (std::uint32_t number : object_streams) decode_twice(*document, number);
    static_cast<void>(document->object_values_refusal());
    return 0;
}

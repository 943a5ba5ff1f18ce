// Compiled as C++17 (see reader_library.hpp).
#include "unreadable_object_streams.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/limits.hpp"
#include "object_value_count.hpp"
#include "object_headers.hpp"
#include "reader/object_parser.hpp"
#include "stream_layout.hpp"
#include "zlib_inflate.hpp"

namespace folioscope::detail {
namespace {

namespace limits = quorvane::limits;

// The inflated bytes of all the streams read here, together.
constexpr std::size_t kInflatedBytes = limits::pdf_parsed_object_stream_bytes;


}  // namespace

const std::map<QPDFObjGen, QPDFXRefEntry>& UnreadableObjectStreams::xref() {
    if (!xref_) xref_ = qpdf_.getXRefTable();
    return *xref_;
}

bool UnreadableObjectStreams::recover(QPDFObjGen id) {
    const auto entry = xref().find(id);
    if (entry == xref().end() || entry->second.getType() != 2) return false;
    const int stream = entry->second.getObjStreamNumber();
    if (stream <= 0 || stream == id.getObj()) return false;
    if (tried_.insert(stream).second) recover_stream(stream);
    return given_.count(id) > 0;
}

// Where the stream object starts: where the cross-reference table puts it,
// when an object of its number starts there, or else its last header in the
// file.
std::optional<std::size_t> UnreadableObjectStreams::stream_header(int number) {
    const auto entry = xref().find(QPDFObjGen(number, 0));
    if (entry != xref().end() && entry->second.getType() == 1 && entry->second.getOffset() >= 0) {
        const auto offset = static_cast<std::size_t>(entry->second.getOffset());
        const std::size_t header = skip_blanks_and_comments(file_, offset);
        if (header < file_.size() && zero_generation_number_at(file_, header) == number) return header;
    }
    // Only the numbers of object streams are looked for, so the headers
    // kept are no more than the table's entries.
    if (!headers_) {
        std::set<int> streams;
        for (const auto& [id, location] : xref()) {
            if (location.getType() == 2) streams.insert(location.getObjStreamNumber());
        }
        headers_ = object_headers(file_, streams);
    }
    const auto found = headers_->find(number);
    if (found == headers_->end()) return std::nullopt;
    return found->second;
}

void UnreadableObjectStreams::recover_stream(int number) {
    const std::optional<std::size_t> header = stream_header(number);
    if (!header) return;
    const std::optional<std::size_t> body = object_body_after_header(file_, *header);
    if (!body) return;
    const ValueCount counted = count_value(file_, *body, limits::pdf_parsed_object_values);
    if (!counted.stream) return;
    const std::optional<ParsedObject> dictionary = parse_stream_member(file_, counted.start);
    if (!dictionary || dictionary->values.empty() || dictionary->values[0].kind != ParsedKind::Dictionary) return;
    const std::optional<std::int64_t> count = direct_integer(*dictionary, "N");
    const std::optional<std::int64_t> first = direct_integer(*dictionary, "First");
    const std::optional<bool> flate = flate_or_plain(*dictionary);
    if (!count || !first || *count < 0 || *first < 0 || !flate) return;
    const std::string_view stored = stored_data(file_, *dictionary, stream_data_start(file_, counted.end));
    std::string inflated;
    if (*flate) {
        Decompressor decompressor(libdeflate_alloc_decompressor());
        if (!decompressor) return;
        if (inflate_zlib(*decompressor, stored, kInflatedBytes - inflated_bytes_, inflated) != InflateOutcome::Inflated) {
            return;
        }
        inflated_bytes_ += inflated.size();
    }
    const std::string_view data = *flate ? std::string_view(inflated) : stored;
    const auto first_byte = static_cast<std::size_t>(std::min<std::int64_t>(*first, std::numeric_limits<int>::max()));
    const auto listed = static_cast<std::size_t>(std::min<std::int64_t>(*count, std::numeric_limits<int>::max()));
    std::optional<ObjectStreamOffsets> members = parse_object_stream_header(data, listed, first_byte);
    bool header_short = false;
    if (!members && first_byte <= data.size()) {
        // A header that lists fewer members than /N counts: those it lists.
        const std::size_t pairs = listed_pairs(data.substr(0, first_byte));
        header_short = pairs < listed;
        if (header_short) members = parse_object_stream_header(data, pairs, first_byte);
    }
    if (!members) return;
    // A stream the library opens is left to it.
    if (!header_short && qpdf_.getObject(number, 0).isStream()) return;
    for (const auto& [member_number, span] : *members) {
        if (!span) continue;
        const QPDFObjGen member(static_cast<int>(member_number), 0);
        const auto entry = xref().find(member);
        if (entry == xref().end() || entry->second.getType() != 2 || entry->second.getObjStreamNumber() != number) {
            continue;
        }
        // A member is read within its own bytes, up to the next member.
        const std::string_view bytes = data.substr(0, span->end);
        const std::optional<ParsedObject> parsed = parse_stream_member(bytes, span->start);
        if (!parsed || parsed->values.empty()) continue;
        budget_.charge_given(count_value(bytes, span->start, limits::pdf_document_object_values).values);
        try {
            const std::string text(bytes.substr(span->start));
            qpdf_.replaceObject(member, QPDFObjectHandle::parse(&qpdf_, text, "object stream member"));
            given_.insert(member);
        } catch (const std::exception&) {
            // The library refuses the member: it stays as the library read it.
        }
    }
}

}  // namespace folioscope::detail

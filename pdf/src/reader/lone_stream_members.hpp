#pragma once
// Members of object streams given to the PDF library one at a time. The
// library parses every member of an object stream the first time it needs
// any one of them. A tagged document may keep its structure elements by
// the thousand in the same streams as the few objects loading reads (a
// Pages node, the Info dictionary), and one look at such an object would
// then build them all. Such an object is parsed alone, from the stream's
// decoded data, and given to the library in its place; the library parses
// a stream whole only when it needs one of the other members.
//
// An object is given only when the strict object parser reads its member
// (so the library reads the same value), the stream decodes within the
// cap of kept object-stream bytes, the document is not encrypted and the
// library has not warned about it. Anything else is left to the library as
// it is. Reading the stream goes through the library's input, so the value
// budget charges the stream's members as it does when the library parses
// them; the data the budget inflated then is taken rather than inflated
// again. Compiled as C++17 (see reader_library.hpp).
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "inflated_object_streams.hpp"
#include "reader/object_parser.hpp"

namespace folioscope::detail {

class LoneStreamMembers {
public:
    // Takes the object streams the value budget inflated from `inflated`.
    LoneStreamMembers(QPDF& qpdf, QPDFObjectHandle catalog, const InflatedObjectStreams& inflated);

    // Gives the library the object `id` parsed alone when it is a member of
    // an object stream that the library has not parsed yet and its value is
    // a dictionary holding `key` (any dictionary for an empty key). False
    // when the object is left to the library.
    bool give(QPDFObjGen id, std::string_view key);

    // The library has parsed the stream that holds `id` (or `id` is not a
    // member of one): later members of that stream are left to it.
    void parsed_by_library(QPDFObjGen id);

    // Drops the decoded streams kept so far; a later object decodes its
    // stream again.
    void forget_decoded();

    // The library's cross-reference table as it stood when the document
    // opened.
    const std::map<QPDFObjGen, QPDFXRefEntry>& xref_table() const { return xref_; }

private:
    struct DecodedStream {
        std::shared_ptr<const std::string> data;
        ObjectStreamOffsets members;
    };

    bool give_or_throw(QPDFObjGen id, std::string_view key);
    std::optional<int> stream_of(QPDFObjGen id);
    const DecodedStream* decoded(int stream);
    std::shared_ptr<const std::string> kept_inflation(QPDFObjectHandle& stream, int number) const;

    QPDF& qpdf_;
    const InflatedObjectStreams& inflated_;
    std::map<QPDFObjGen, QPDFXRefEntry> xref_;
    std::set<int> parsed_streams_;
    std::map<int, std::optional<DecodedStream>> streams_;
    std::size_t kept_bytes_ = 0;
};

}  // namespace folioscope::detail

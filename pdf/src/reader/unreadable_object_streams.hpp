#pragma once
// Object streams that the PDF library cannot open. The library reads every
// member of such a stream as null: when the stream's /N counts more members
// than its header lists, when the cross-reference stream leaves out the
// stream's own entry, or when that entry places the stream inside another
// object stream. A page tree kept in one then lists no pages at all. The
// stream is read here instead: found where the cross-reference table puts
// it in the file, or else at the last "N 0 obj" header of its number, its
// data inflated, its header read as far as it lists members, and each
// member that the cross-reference table places in it and the strict object
// parser reads is given to the library. Each stream is read once; the
// inflated bytes of all of them are capped, and the values the library
// builds of the members given are charged to the document's value budget.
// Not for encrypted documents. Compiled as C++17 (see reader_library.hpp).
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "object_value_budget.hpp"

namespace folioscope::detail {

class UnreadableObjectStreams {
public:
    UnreadableObjectStreams(QPDF& qpdf, std::string_view file, ObjectValueBudget& budget)
        : qpdf_(qpdf), file_(file), budget_(budget) {}

    // For an object the library read as null although the cross-reference
    // table places it in an object stream: reads that stream on its own and
    // gives the library its members. True when `id` itself was given.
    bool recover(QPDFObjGen id);

private:
    void recover_stream(int number);
    std::optional<std::size_t> stream_header(int number);
    const std::map<QPDFObjGen, QPDFXRefEntry>& xref();

    QPDF& qpdf_;
    std::string_view file_;
    ObjectValueBudget& budget_;
    std::set<int> tried_;
    std::set<QPDFObjGen> given_;
    std::optional<std::map<QPDFObjGen, QPDFXRefEntry>> xref_;  // read on the first recovery
    std::optional<std::map<int, std::size_t>> headers_;         // object streams' headers, read when first needed
    std::size_t inflated_bytes_ = 0;
};

}  // namespace folioscope::detail

#pragma once
// What the reader adapter keeps behind its public types: the library's object
// handle inside an Object, and the library's document with the input bytes,
// the page list and the decode budget inside a Document. Included only by
// the files compiled as C++17 (see reader_library.hpp).
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "reader/pdf_object.hpp"
#include "inflated_object_streams.hpp"
#include "lone_stream_members.hpp"
#include "object_table.hpp"
#include "object_value_budget.hpp"
#include "reader_library.hpp"
#include "zlib_inflate.hpp"

namespace folioscope::detail {

// Puts the library's handle, or a value of the object table, into an Object
// and reads it back.
struct ObjectHandle {
    // A handle whose indirect objects are read through `table` (none: through
    // the library alone).
    static Object wrap(QPDFObjectHandle handle, ObjectTable* table = nullptr);
    static Object wrap_parsed(const TableEntry& entry, std::uint32_t index);
    // The library's handle of the object, an indirect one resolved through
    // the table; null when there is none (a null Object, or a value the
    // table parsed, which is never a stream).
    static const QPDFObjectHandle* unwrap(const Object& object);

    // What an Object reads as, past an indirect reference: the library's
    // value (with the table its own indirect values are read through), or
    // a value of a table entry; neither for null.
    struct Settled {
        const QPDFObjectHandle* handle = nullptr;
        ObjectTable* table = nullptr;
        const TableEntry* entry = nullptr;
        std::uint32_t index = 0;
    };
    static Settled settle(const Object& object);
    static std::optional<ObjectId> parsed_reference_id(const Object& object);
    static bool empty(const Object& object) { return !object.engaged_ && object.entry_ == nullptr; }
    static bool same_direct_value(const Object& a, const Object& b) {
        return a.entry_ != nullptr && a.entry_ == b.entry_ && a.index_ == b.index_;
    }
    // The handle an engaged Object holds.
    static QPDFObjectHandle* held(Object& object) {
        return std::launder(reinterpret_cast<QPDFObjectHandle*>(object.storage_));
    }
    static const QPDFObjectHandle* held(const Object& object) {
        return std::launder(reinterpret_cast<const QPDFObjectHandle*>(object.storage_));
    }
};

struct DocumentState {
    // The input, and what keeps it alive when the document owns it (null
    // when the caller does).
    std::shared_ptr<const std::string> owner;
    std::string_view bytes;
    std::optional<std::string> password;
    // How the library decrypts stored stream bytes, for the budget.
    std::unique_ptr<StreamDecryption> decryption;
    // Object streams the value budget inflates while the document loads,
    // for the members given alone.
    InflatedObjectStreams object_streams;
    // The values the library may still build; it outlives the library's
    // document, whose input reports to it.
    std::unique_ptr<ObjectValueBudget> budget;
    std::unique_ptr<QPDF> qpdf;
    // Members of object streams given to the library one at a time; none
    // for an encrypted document. Declared after the library's document,
    // which it refers to.
    std::optional<LoneStreamMembers> lone_members;
    // The objects read at our own cost; none when the document does not
    // qualify (see object_table.hpp). Declared after the library's document,
    // which it refers to.
    std::unique_ptr<ObjectTable> table;
    std::vector<Object> pages;
    std::uint64_t decoded_total = 0;
    std::uint64_t stored_total = 0;
    std::unordered_set<ObjectId, ObjectIdHash> oversized_streams;
    Decompressor decompressor;  // made on the first plain Flate stream
    // Decoded bytes kept for the next decode of their stream, and their total.
    std::unordered_map<ObjectId, std::string, ObjectIdHash> kept_streams;
    std::uint64_t kept_total = 0;
};

// The ReaderError for the exception being handled (call inside a catch).
ReaderError reader_error_from_current_exception();

}  // namespace folioscope::detail

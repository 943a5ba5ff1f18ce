#pragma once
// The document's object table: the indirect objects the conversion reads,
// parsed by the strict object parser straight from where the cross-reference
// table places them (an "N G obj" body at its file offset, or a member of an
// object stream, each stream decoded once and kept within the cap of kept
// object-stream bytes), each object once. Whatever the parser declines (a
// stream, a damaged or unusual object, a member of a stream past the cap)
// is read through the PDF library, which gives the same value.
//
// Every object read here is charged to the value budget exactly as the
// library's reading charges it: its header when it stands in the file, the
// stream's dictionary and all its members when it sits in an object stream.
//
// A table is made only for a document that is not encrypted and that the
// library opened without a warning (so without rebuilding its
// cross-reference table) and whose objects no repair at load replaced; once
// the library warns (it may then rebuild the table and find objects
// elsewhere), every object not read yet is left to it, but for the members
// of the object streams already opened. Compiled as C++17
// (see reader_library.hpp).
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "object_value_budget.hpp"
#include "reader/object_parser.hpp"
#include "reader/pdf_object.hpp"
#include "zlib_inflate.hpp"

namespace folioscope::detail {

// One indirect object parsed into the table.
struct TableEntry {
    ObjectId id;
    ObjectTable* table = nullptr;
    ParsedObject parsed;
};

class ObjectTable {
public:
    // Reads the library's cross-reference table from `xref` when given (a
    // copy taken since the document opened), or else asks the library.
    ObjectTable(QPDF& qpdf, std::string_view file, ObjectValueBudget& budget,
                const std::map<QPDFObjGen, QPDFXRefEntry>* xref = nullptr);

    // The object `id` resolves to: an entry of the table, or else the
    // library's object (null when the library reads none either).
    struct Resolved {
        const TableEntry* entry = nullptr;
        const QPDFObjectHandle* library = nullptr;
    };
    Resolved resolve(ObjectId id);

    // The index of the value a dictionary of `entry` holds under `key`;
    // large dictionaries keep a sorted index for the lookup.
    std::optional<std::uint32_t> find(const TableEntry& entry, std::uint32_t dictionary, std::string_view key);
    // The index of the value of item `item` of an array of `entry`; large
    // arrays keep an index of their items.
    std::optional<std::uint32_t> item(const TableEntry& entry, std::uint32_t array, std::size_t item);
    // A dictionary's key and value indexes in key order.
    const std::vector<std::uint32_t>& sorted_keys(const TableEntry& entry, std::uint32_t dictionary);

    // Decoded object-stream bytes kept so far.
    std::size_t kept_bytes() const { return kept_bytes_; }

private:
    struct Location {
        bool in_stream = false;
        std::uint64_t offset = 0;  // in the file, or the object stream's number
    };
    struct ObjectStream {
        bool usable = false;
        std::shared_ptr<const std::string> data;
        ObjectStreamOffsets members;
    };
    struct Slot {
        std::unique_ptr<TableEntry> entry;
        QPDFObjectHandle library;
    };

    std::optional<Location> location_of(ObjectId id) const;
    std::optional<ParsedObject> parse(ObjectId id, bool warned);
    std::optional<ParsedObject> parse_member(ObjectId id, std::uint32_t stream);
    const ObjectStream& object_stream(std::uint32_t number);
    bool load_object_stream(std::uint32_t number, ObjectStream& stream);
    std::vector<std::uint32_t> build_key_index(const TableEntry& entry, std::uint32_t dictionary) const;

    QPDF& qpdf_;
    std::string_view file_;
    ObjectValueBudget& budget_;
    // The library's cross-reference table: the copy given, or one of ours.
    const std::map<QPDFObjGen, QPDFXRefEntry>* xref_ = nullptr;
    std::map<QPDFObjGen, QPDFXRefEntry> own_xref_;
    std::unordered_map<ObjectId, Slot, ObjectIdHash> slots_;
    std::unordered_map<std::uint32_t, ObjectStream> streams_;
    std::size_t kept_bytes_ = 0;
    Decompressor decompressor_;
    // Per entry and container: dictionary keys in key order, array items.
    std::unordered_map<const TableEntry*, std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>> key_indexes_;
    std::unordered_map<const TableEntry*, std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>> item_indexes_;
};

}  // namespace folioscope::detail

#pragma once
// PDF objects as the reader hands them out: object ids, the kinds and values
// of objects (with the difference between an object held directly and one
// reached through an indirect reference), and the reader's error values.
// See reader.hpp for the document that owns them and for the threading rules.
//
// This header is also compiled as C++17 (the files that talk to the PDF
// library are built that way, since its headers do not compile as C++20 with
// every compiler), so it uses nothing newer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folioscope {

// An indirect object's number and generation.
struct ObjectId {
    std::uint32_t number = 0;
    std::uint16_t generation = 0;

    friend bool operator==(const ObjectId& a, const ObjectId& b) {
        return a.number == b.number && a.generation == b.generation;
    }
    friend bool operator!=(const ObjectId& a, const ObjectId& b) { return !(a == b); }
    friend bool operator<(const ObjectId& a, const ObjectId& b) {
        return a.number != b.number ? a.number < b.number : a.generation < b.generation;
    }
    friend bool operator>(const ObjectId& a, const ObjectId& b) { return b < a; }
    friend bool operator<=(const ObjectId& a, const ObjectId& b) { return !(b < a); }
    friend bool operator>=(const ObjectId& a, const ObjectId& b) { return !(a < b); }
};

struct ObjectIdHash {
    std::size_t operator()(const ObjectId& id) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{id.number} << 16) | id.generation);
    }
};

// Where the cross-reference table says an object in use is stored: at a
// byte offset of the file, or as a member of an object stream.
struct XrefLocation {
    enum class Kind : std::uint8_t { InFile, InObjectStream };
    ObjectId id;
    Kind kind = Kind::InFile;
    std::uint64_t offset = 0;  // InFile: where "N G obj" starts
    std::uint32_t stream = 0;  // InObjectStream: the object stream's number
};

// What went wrong in the reader, by kind; `message` is the reader's own
// display text of the failure.
enum class ReaderErrorKind : std::uint8_t {
    InvalidPassword,             // the document needs a password that was not given
    UnsupportedSecurityHandler,  // an encryption scheme the reader cannot open
    Unimplemented,               // a PDF feature the reader does not implement
    InvalidFileHeader,           // no PDF header where one must be
    Parse,                       // the file's syntax could not be read
    InvalidStructure,            // cross-reference, object stream or offset damage
    Io,                          // reading the input failed
    DecodeFailed,                // a stream's filters could not be applied
    DecodeLimit,                 // decoded data would exceed the per-stream or per-document cap
    Other,                       // anything else the reader reported
};

struct ReaderError {
    ReaderErrorKind kind = ReaderErrorKind::Other;
    std::string message;
};

// True for the kinds that mean "this document is encrypted and was not
// opened": a wrong or missing password, an unsupported security handler, and
// an unimplemented feature whose message mentions encryption.
bool is_encryption_error(const ReaderError& error);

// The kind of a PDF object, after following an indirect reference.
enum class ObjectKind : std::uint8_t { Null, Boolean, Integer, Real, Name, String, Array, Dictionary, Stream };

namespace detail {
struct ObjectHandle;
class ObjectTable;
struct TableEntry;
}  // namespace detail

// A PDF object as found somewhere in a document. Reading through an Object
// never throws: a wrong kind, an absent key or an index out of range gives
// an empty optional or a null Object. An Object found through an indirect
// reference (a dictionary value "5 0 R", an object looked up by id, a page)
// remembers that reference: `reference_id` gives its id, and its kind is the
// kind of the object it names (Null when that object is missing).
class Object {
public:
    Object() = default;  // the null object
    Object(const Object& other) : table_(other.table_), entry_(other.entry_), index_(other.index_) {
        if (other.engaged_) copy_from(other);
    }
    Object(Object&& other) noexcept : table_(other.table_), entry_(other.entry_), index_(other.index_) {
        if (other.engaged_) move_from(other);
        other.entry_ = nullptr;
    }
    Object& operator=(const Object& other) {
        if (this != &other) {
            reset();
            table_ = other.table_;
            entry_ = other.entry_;
            index_ = other.index_;
            if (other.engaged_) copy_from(other);
        }
        return *this;
    }
    Object& operator=(Object&& other) noexcept {
        if (this != &other) {
            reset();
            table_ = other.table_;
            entry_ = other.entry_;
            index_ = other.index_;
            if (other.engaged_) move_from(other);
            other.entry_ = nullptr;
        }
        return *this;
    }
    ~Object() { reset(); }

    ObjectKind kind() const;
    bool is_null() const { return kind() == ObjectKind::Null; }
    bool is_integer() const { return kind() == ObjectKind::Integer; }
    bool is_number() const;  // integer or real
    bool is_name() const { return kind() == ObjectKind::Name; }
    bool is_string() const { return kind() == ObjectKind::String; }
    bool is_array() const { return kind() == ObjectKind::Array; }
    bool is_dictionary() const { return kind() == ObjectKind::Dictionary; }
    bool is_stream() const { return kind() == ObjectKind::Stream; }

    // Whether this object was reached through an indirect reference, and the
    // id of that reference. Objects held directly in their container have none.
    bool is_reference() const { return reference_id().has_value(); }
    std::optional<ObjectId> reference_id() const;

    std::optional<bool> as_bool() const;
    std::optional<std::int64_t> as_integer() const;
    std::optional<double> as_number() const;  // an integer or a real
    // A name's bytes without the leading "/" ("#xx" escapes decoded).
    std::optional<std::string> as_name() const;
    bool is_name(std::string_view name) const;  // a name equal to `name` (no "/")
    // A string's bytes, escapes decoded, decrypted when the file is encrypted.
    std::optional<std::string> as_string() const;

    // Arrays. `size` is 0 for anything else.
    std::size_t size() const;
    Object at(std::size_t index) const;
    std::vector<Object> items() const;

    // Dictionaries; a stream answers with its stream dictionary. Keys are
    // given without the leading "/". Entries come in key order (the reader
    // keeps dictionaries sorted, not in file order); null values are left out.
    Object get(std::string_view key) const;
    bool has(std::string_view key) const;
    std::vector<std::pair<std::string, Object>> entries() const;
    // Calls `visit` with each entry in the same order, until it returns false;
    // for walks that must be able to stop part-way through a large dictionary.
    void visit_entries(const std::function<bool(const std::string& key, const Object& value)>& visit) const;

    // A stream's dictionary (a null Object for anything else).
    Object stream_dict() const;

    // Whether both are the same object of the document: the same indirect
    // object, or the very same direct value.
    bool same_object(const Object& other) const;

private:
    friend struct detail::ObjectHandle;
    // An Object holds either the reader library's handle, kept in place so
    // that making or copying an Object allocates nothing of its own, or a
    // value of an object the reader parsed itself into the document's object
    // table (the entry and the index of the value within it). `storage_`
    // holds a live handle exactly when `engaged_` is set; its size and
    // alignment are checked against the library's type where the handle is
    // made. A handle carries the document's table (when it has one), through
    // which the indirect objects it names are read.
    static constexpr std::size_t handle_size = 16;
    static constexpr std::size_t handle_align = alignof(void*);

    void reset() noexcept {
        if (engaged_) destroy();
        entry_ = nullptr;
    }
    // These need the library's type and live beside the reads. Each expects
    // `this` to be empty and `other` engaged; move_from leaves `other` empty.
    void copy_from(const Object& other);
    void move_from(Object& other) noexcept;
    void destroy() noexcept;

    alignas(handle_align) unsigned char storage_[handle_size];
    detail::ObjectTable* table_ = nullptr;
    const detail::TableEntry* entry_ = nullptr;
    std::uint32_t index_ = 0;
    bool engaged_ = false;
};

// The Resources dictionaries that apply to a page: the page's own Resources
// when it is held directly in the page dictionary, and every Resources
// dictionary given by reference on the page and on its ancestors in the page
// tree, nearest first (each entry has its `reference_id`). Resources held
// directly on an ancestor are not listed.
struct PageResources {
    std::optional<Object> own;
    std::vector<Object> by_reference;
};

}  // namespace folioscope

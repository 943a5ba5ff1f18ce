#pragma once
// The PDF object reader: the one door through which the PDF side reads a
// PDF file. It loads a document from memory, lists its pages, hands out
// objects (with the difference between an object held directly and one
// reached through an indirect reference), a page's resources with those
// inherited from the page tree, and the stored and decoded data of streams.
// Nothing else in the tree talks to the underlying PDF library; its warnings
// are silenced and every one of its exceptions comes back as a ReaderError.
//
// Threads: a Document and every Object taken from it form one unit that is
// used by one thread at a time (reading an object may parse it from the file
// and update the document's caches and decode budget). Different Documents
// share nothing mutable, so several threads may each work on their own
// Document at once; `reopen` gives a second, independent Document over the
// same immutable input bytes (no copy), for example one per worker thread
// when pages are processed in parallel. Objects must not be used after their
// Document is destroyed, nor passed to another Document.
#include <cstddef>
#include <cstdint>
#include <expected>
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
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
    friend auto operator<=>(const ObjectId&, const ObjectId&) = default;
};

struct ObjectIdHash {
    std::size_t operator()(const ObjectId& id) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{id.number} << 16) | id.generation);
    }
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
struct DocumentState;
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

    // A stream's dictionary (a null Object for anything else).
    Object stream_dict() const;

    // Whether both are the same object of the document: the same indirect
    // object, or the very same direct value.
    bool same_object(const Object& other) const;

private:
    friend struct detail::ObjectHandle;
    std::shared_ptr<const detail::ObjectHandle> handle_;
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

class Document {
public:
    // Loads a document from bytes the document keeps and owns for its whole
    // life (the reader reads them in place). A missing password means none
    // was given; an empty one is the empty password.
    static std::expected<Document, ReaderError> load(std::string bytes,
                                                     std::optional<std::string> password = std::nullopt);
    static std::expected<Document, ReaderError> load(std::shared_ptr<const std::string> bytes,
                                                     std::optional<std::string> password = std::nullopt);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // A second document over the same input bytes and password, independent
    // of this one (see the threading note at the top).
    std::expected<Document, ReaderError> reopen() const;

    // The input this document was loaded from.
    std::string_view bytes() const;

    // The page list at load time: page objects in page order (page number
    // = index + 1), each with its reference id.
    const std::vector<Object>& pages() const;
    std::size_t page_count() const { return pages().size(); }
    std::optional<Object> page(std::uint32_t number) const;  // 1-based

    Object trailer() const;
    Object root() const;  // the trailer's Root catalog

    // The object with this id, or none when the document does not hold it.
    std::optional<Object> object(ObjectId id) const;

    // A page's content stream ids, in order: the Contents reference, or the
    // references in the Contents array (direct elements are passed over).
    std::vector<ObjectId> page_content_ids(const Object& page) const;
    PageResources page_resources(const Object& page) const;
    // The Resources dictionaries that apply to a page, nearest first, each
    // one once: the page's own (direct or by reference), then those of its
    // ancestors (direct or by reference).
    std::vector<Object> page_resource_chain(const Object& page) const;
    // The entries of one resource category ("Font", "XObject", ...) that apply
    // to a page, inherited ones included: the first dictionary of
    // `page_resource_chain` that names a resource wins; in chain order.
    std::vector<std::pair<std::string, Object>> page_resource_entries(const Object& page,
                                                                      std::string_view category) const;
    std::vector<std::pair<std::string, Object>> page_fonts(const Object& page) const {
        return page_resource_entries(page, "Font");
    }

    // A stream's bytes as stored in the file (decrypted, filters not applied).
    std::expected<std::string, ReaderError> stored_stream_data(const Object& stream) const;
    // A stream's bytes with its filters applied (FlateDecode, LZWDecode,
    // ASCII85Decode, ASCIIHexDecode, RunLengthDecode and their predictors).
    // A stream without filters gives its stored bytes; callers that must treat
    // such a stream as "not decodable" ask `has_filter`. Fails (DecodeFailed)
    // for other filters and damaged data, and (DecodeLimit) when the data
    // would exceed the per-stream cap or the document's remaining decode
    // budget; a stream that once exceeded the cap fails at once afterwards.
    std::expected<std::string, ReaderError> decoded_stream_data(const Object& stream) const;
    // Whether the stream's dictionary names at least one filter.
    static bool has_filter(const Object& stream);

    // Decoded bytes produced so far, counted against the per-document cap.
    std::uint64_t decoded_bytes_total() const;

private:
    explicit Document(std::unique_ptr<detail::DocumentState> state);
    std::unique_ptr<detail::DocumentState> state_;
};

// The display text of a reader error (its message).
inline const std::string& reader_error_text(const ReaderError& error) { return error.message; }

}  // namespace folioscope

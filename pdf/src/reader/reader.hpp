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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/pdf_object.hpp"

namespace folioscope {

namespace detail {
struct DocumentState;
struct LibraryOnlyOpening;
}  // namespace detail

class Document {
public:
    // Loads a document from bytes the document keeps and owns for its whole
    // life (the reader reads them in place). A missing password means none
    // was given; an empty one is the empty password.
    static std::expected<Document, ReaderError> load(std::string bytes,
                                                     std::optional<std::string> password = std::nullopt);
    static std::expected<Document, ReaderError> load(std::shared_ptr<const std::string> bytes,
                                                     std::optional<std::string> password = std::nullopt);
    // Loads a document over bytes it does not own, read where they lie: the
    // caller keeps them alive and unchanged while the document lives.
    static std::expected<Document, ReaderError> load_borrowed(std::string_view bytes,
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
    // The trailer's Info dictionary, read alone when it sits in an object
    // stream whose other members nothing has read yet.
    Object info() const;

    // The cross-reference entries of the objects in use, in id order, as
    // the reader resolved them (repaired when the file's table was damaged).
    std::vector<XrefLocation> xref_locations() const;
    // Whether the document is encrypted (its strings are then read only
    // through Objects, which decrypt them).
    bool is_encrypted() const;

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
    // Fails (DecodeLimit) once the document has handed out more stored bytes
    // than its cap, so a large stream shared by many pages is not copied and
    // scanned without end.
    std::expected<std::string, ReaderError> stored_stream_data(const Object& stream) const;
    // A stream's bytes with its filters applied (FlateDecode, LZWDecode,
    // ASCII85Decode, ASCIIHexDecode, RunLengthDecode and their predictors).
    // A stream without filters gives its stored bytes; callers that must treat
    // such a stream as "not decodable" ask `has_filter`. Fails (DecodeFailed)
    // for other filters and damaged data, and (DecodeLimit) when the data
    // would exceed the per-stream cap or the document's remaining decode
    // budget; a stream that once exceeded the cap fails at once afterwards.
    std::expected<std::string, ReaderError> decoded_stream_data(const Object& stream) const;
    // Keeps bytes that decoded_stream_data gave for `stream`, so that its next
    // decoded_stream_data hands them over instead of decoding again (counted
    // against the decode budget as a decode would be). Kept while the
    // document's kept bytes stay within their cap; passed over otherwise.
    void keep_decoded_stream(const Object& stream, std::string decoded) const;
    // Whether the stream's dictionary names at least one filter.
    static bool has_filter(const Object& stream);

    // Decoded bytes produced so far, counted against the per-document cap.
    std::uint64_t decoded_bytes_total() const;

    // The reader counts the values of every object before the library
    // builds them, against one budget per document. Once it is spent, every
    // further object reads as null; the document's result must then be
    // refused with this error ("objects too large: ..."), which is none while
    // the budget holds.
    std::optional<ReaderError> object_values_refusal() const;
    // Runs `read`, in which object streams are resolved and decoded to parse
    // their members apart from the library: their members are not charged to
    // the budget, as the library builds none of them.
    void read_object_streams_apart(const std::function<void()>& read) const;

private:
    friend struct detail::LibraryOnlyOpening;
    struct StateDeleter {
        void operator()(detail::DocumentState* state) const;
    };
    explicit Document(detail::DocumentState* state);
    static std::expected<Document, ReaderError> open(std::shared_ptr<const std::string> owner, std::string_view bytes,
                                                     std::optional<std::string> password, bool object_table = true);
    std::unique_ptr<detail::DocumentState, StateDeleter> state_;
};

// The display text of a reader error (its message).
inline const std::string& reader_error_text(const ReaderError& error) { return error.message; }

}  // namespace folioscope

// Document: loading from memory, the page list, object lookup, page
// resources and stream data with decode caps.
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFLogger.hh>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "core/limits.hpp"
#include "reader_internal.hpp"

namespace folioscope {
namespace {

using detail::DocumentState;
using detail::ObjectHandle;
namespace limits = quorvane::limits;

// Appends decoded bytes to a string and refuses to grow past `cap`: the write
// that would cross it throws, which makes the library report the decode as
// failed.
class CappedSink final : public Pipeline {
public:
    CappedSink(std::string& out, std::uint64_t cap) : Pipeline("decoded stream", nullptr), out_(out), cap_(cap) {}

    void write(unsigned char const* data, size_t length) override {
        // The string never holds more than the cap, so the subtraction cannot wrap, while adding
        // the sizes could. With a cap of 100 and 90 bytes held, a write of 10 passes and one of 11
        // throws without storing anything.
        if (length > cap_ - out_.size()) {
            // Set before the throw, so decoded_stream_data can tell a reached cap from a decode
            // error even if the library swallows the exception.
            exceeded_ = true;
            throw std::length_error("decoded stream data exceeds its size cap");
        }
        reserve_for(length);
        out_.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    bool exceeded() const { return exceeded_; }

private:
    // Geometric growth, but never beyond the cap, so a capped decode never
    // holds more than the cap.
    void reserve_for(std::size_t length) {
        const std::size_t needed = out_.size() + length;
        if (needed <= out_.capacity()) return;
        // With 4000 bytes held in a capacity of 4096, a write of 200 needs 4200 and reserves 8192,
        // or just 5000 if that is the cap. The check in write has already made sure that the
        // needed size fits the cap.
        const std::size_t doubled = std::max<std::size_t>(out_.capacity() * 2, 4096);
        out_.reserve(std::max(needed, static_cast<std::size_t>(std::min<std::uint64_t>(doubled, cap_))));
    }

    std::string& out_;
    std::uint64_t cap_;
    bool exceeded_ = false;
};

// A newly created logger, so that discarding messages here does not change the library's shared
// default logger.
std::shared_ptr<QPDFLogger> silent_logger() {
    auto logger = QPDFLogger::create();
    auto discard = std::make_shared<Pl_Discard>();
    logger->setInfo(discard);
    logger->setWarn(discard);
    logger->setError(discard);
    return logger;
}

// Expects the state's bytes and password to be set already and fills in the library document and
// the page list. It reports failure by throwing, which Document::load turns into an error. The
// settings come before processMemoryFile because parsing already depends on them.
void open_in_library(DocumentState& state) {
    state.qpdf = std::make_unique<QPDF>();
    state.qpdf->setLogger(silent_logger());
    state.qpdf->setSuppressWarnings(true);
    state.qpdf->setAttemptRecovery(true);
    // The library reads the document's own buffer in place; it never copies it.
    state.qpdf->processMemoryFile("PDF document", state.bytes->data(), state.bytes->size(),
                                  state.password ? state.password->c_str() : nullptr);
    // The library also accepts the given password as the owner password. A
    // document opens only through its user password, as viewers do: one with
    // an empty owner password but a real user password stays closed.
    if (state.qpdf->isEncrypted() && !state.qpdf->userPasswordMatched()) {
        throw QPDFExc(qpdf_e_password, "PDF document", "", 0, "the document needs a user password");
    }
    // The page list is built once, at load time; a page tree that makes the library throw
    // therefore fails the whole load.
    for (const QPDFObjectHandle& page : state.qpdf->getAllPages()) state.pages.push_back(ObjectHandle::wrap(page));
}

std::optional<ObjectId> id_of(const Object& object) { return object.reference_id(); }

}  // namespace

std::expected<Document, ReaderError> Document::load(std::string bytes, std::optional<std::string> password) {
    return load(std::make_shared<const std::string>(std::move(bytes)), std::move(password));
}

std::expected<Document, ReaderError> Document::load(std::shared_ptr<const std::string> bytes,
                                                    std::optional<std::string> password) {
    auto state = std::make_unique<DocumentState>();
    // A null pointer becomes an empty buffer, because open_in_library and bytes() dereference it
    // without a test.
    state->bytes = bytes ? std::move(bytes) : std::make_shared<const std::string>();
    state->password = std::move(password);
    try {
        open_in_library(*state);
    } catch (...) {
        // No exception leaves this function; the partly filled state is destroyed on return.
        return std::unexpected(detail::reader_error_from_current_exception());
    }
    return Document(std::move(state));
}

Document::Document(std::unique_ptr<DocumentState> state) : state_(std::move(state)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() {
    // Handles hold the library's objects; drop them before the library's
    // document goes.
    if (state_) state_->pages.clear();
}

// Parses the same shared buffer again with the password that opened it, so no retry is needed. The
// new document starts with its own page list and decode counters.
std::expected<Document, ReaderError> Document::reopen() const { return load(state_->bytes, state_->password); }

std::string_view Document::bytes() const { return *state_->bytes; }

const std::vector<Object>& Document::pages() const { return state_->pages; }

std::optional<Object> Document::page(std::uint32_t number) const {
    // Page numbers start at 1, so page 1 is element 0 of the list, and 0 or a number past the end
    // gives none.
    if (number == 0 || number > state_->pages.size()) return std::nullopt;
    return state_->pages[number - 1];
}

Object Document::trailer() const {
    try {
        return ObjectHandle::wrap(state_->qpdf->getTrailer());
    } catch (...) {
        return Object{};
    }
}

Object Document::root() const { return trailer().get("Root"); }

std::optional<Object> Document::object(ObjectId id) const {
    try {
        // The library takes a signed int, so larger numbers are refused before the cast could
        // change them; object 0 is never in use in a PDF.
        if (id.number == 0 || id.number > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
            return std::nullopt;
        }
        QPDFObjectHandle handle = state_->qpdf->getObject(static_cast<int>(id.number), id.generation);
        // The library returns null for an id the file does not define, so a missing object and one
        // that is null both give none.
        if (handle.isNull()) return std::nullopt;
        return ObjectHandle::wrap(handle);
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<ObjectId> Document::page_content_ids(const Object& page) const {
    std::vector<ObjectId> ids;
    const Object contents = page.get("Contents");
    if (contents.is_array()) {
        for (const Object& item : contents.items()) {
            // Streams keep their order in the array, repeats included; an item held directly has
            // no id and is left out.
            if (auto id = id_of(item)) ids.push_back(*id);
        }
    } else if (auto id = id_of(contents)) {
        ids.push_back(*id);
    }
    return ids;
}

// Collects referenced resources from the page up through its ancestors, nearest first. A direct
// dictionary is returned only when it is the page's own; one held directly by an ancestor is not
// reported.
PageResources Document::page_resources(const Object& page) const {
    PageResources resources;
    const Object own = page.get("Resources");
    if (own.is_dictionary() && !own.is_reference()) resources.own = own;
    std::unordered_set<ObjectId, ObjectIdHash> visited;
    Object node = page;
    for (std::size_t depth = 0; depth < limits::pdf_graph_depth; ++depth) {
        const Object node_resources = node.get("Resources");
        if (node_resources.is_reference()) resources.by_reference.push_back(node_resources);
        const Object parent = node.get("Parent");
        const auto parent_id = id_of(parent);
        // A repeated parent id means a loop in the tree. A parent held directly also ends this
        // walk, whereas page_resource_chain goes on through it.
        if (!parent_id || !visited.insert(*parent_id).second || !parent.is_dictionary()) break;
        node = parent;
    }
    return resources;
}

std::vector<Object> Document::page_resource_chain(const Object& page) const {
    std::vector<Object> chain;
    std::unordered_set<ObjectId, ObjectIdHash> visited_nodes;
    std::unordered_set<ObjectId, ObjectIdHash> listed;
    Object node = page;
    for (std::size_t depth = 0; depth < limits::pdf_graph_depth; ++depth) {
        const Object resources = node.get("Resources");
        const auto resources_id = id_of(resources);
        // A dictionary that a page and its parent both refer to is listed once. Direct
        // dictionaries have no id to compare, so they are always added.
        if (resources.is_dictionary() && (!resources_id || listed.insert(*resources_id).second)) {
            chain.push_back(resources);
        }
        const Object parent = node.get("Parent");
        const auto parent_id = id_of(parent);
        // Direct parents cannot be checked for repeats; for them the depth limit bounds the walk.
        if (!parent.is_dictionary() || (parent_id && !visited_nodes.insert(*parent_id).second)) break;
        node = parent;
    }
    return chain;
}

std::vector<std::pair<std::string, Object>> Document::page_resource_entries(const Object& page,
                                                                            std::string_view category) const {
    std::vector<std::pair<std::string, Object>> found;
    std::unordered_set<std::string> names;
    for (const Object& resources : page_resource_chain(page)) {
        for (auto& [name, value] : resources.get(category).entries()) {
            // The chain runs from the page upwards, so the nearest definition of a name wins: with
            // F1 on the page and F1 and F2 on its parent, the result holds the page's F1 and the
            // parent's F2.
            if (names.insert(name).second) found.emplace_back(name, std::move(value));
        }
    }
    return found;
}

std::expected<std::string, ReaderError> Document::stored_stream_data(const Object& stream) const {
    const QPDFObjectHandle* handle = ObjectHandle::unwrap(stream);
    if (handle == nullptr || !stream.is_stream()) return std::unexpected(ReaderError{ReaderErrorKind::Other, "object is not a stream"});
    try {
        // The library's method is not const, hence the cast. The bytes come back with their
        // filters still applied, and neither the size cap nor the decode total applies here.
        auto buffer = const_cast<QPDFObjectHandle*>(handle)->getRawStreamData();
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } catch (...) {
        return std::unexpected(detail::reader_error_from_current_exception());
    }
}

bool Document::has_filter(const Object& stream) {
    const Object filter = stream.stream_dict().get("Filter");
    // An empty filter array counts as no filter.
    return filter.is_name() || (filter.is_array() && filter.size() > 0);
}

std::expected<std::string, ReaderError> Document::decoded_stream_data(const Object& stream) const {
    const QPDFObjectHandle* handle = ObjectHandle::unwrap(stream);
    if (handle == nullptr || !stream.is_stream()) return std::unexpected(ReaderError{ReaderErrorKind::Other, "object is not a stream"});
    const auto id = id_of(stream);
    // What the document may still decode in total; the min keeps this at zero, instead of
    // wrapping, once the total is past the limit.
    const std::uint64_t remaining = limits::pdf_document_decoded_bytes - std::min(state_->decoded_total, limits::pdf_document_decoded_bytes);
    // A stream known to exceed the cap is refused here without spending work on decoding it again.
    if ((id && state_->oversized_streams.contains(*id)) || remaining == 0) {
        return std::unexpected(ReaderError{ReaderErrorKind::DecodeLimit, "decoded stream data exceeds its size cap"});
    }
    const std::uint64_t cap = std::min(limits::pdf_stream_decoded_bytes, remaining);
    std::string out;
    CappedSink sink(out, cap);
    bool filtered = false;
    bool ok = false;
    try {
        // This decode level leaves out lossy filters such as JPEG. When the library cannot apply a
        // stream's filters, it leaves `filtered` false and passes on the stored bytes.
        ok = const_cast<QPDFObjectHandle*>(handle)->pipeStreamData(&sink, &filtered, 0, qpdf_dl_specialized, true, false);
    } catch (...) {
        // Only other failures return here; a reached cap falls through to the shared handling
        // below, which also covers the case where the library reports it without an exception.
        if (!sink.exceeded()) {
            state_->decoded_total += out.size();
            return std::unexpected(detail::reader_error_from_current_exception());
        }
    }
    // Partial output counts towards the document's total too, so repeated failing decodes also use
    // it up.
    state_->decoded_total += out.size();
    if (sink.exceeded()) {
        // Remembered only when the full per-stream cap applied. If just 10 bytes of the document's
        // total were left, an 11-byte stream would fail here too, but that says nothing about the
        // stream itself.
        if (id && cap == limits::pdf_stream_decoded_bytes) state_->oversized_streams.insert(*id);
        return std::unexpected(ReaderError{ReaderErrorKind::DecodeLimit, "decoded stream data exceeds its size cap"});
    }
    if (!ok) return std::unexpected(ReaderError{ReaderErrorKind::DecodeFailed, "stream data could not be decoded"});
    // Without this test, bytes that are still encoded would be returned as if they were decoded; a
    // stream without a filter passes, since its stored bytes are its data.
    if (!filtered && has_filter(stream)) {
        return std::unexpected(ReaderError{ReaderErrorKind::DecodeFailed, "stream uses a filter that cannot be decoded"});
    }
    return out;
}

std::uint64_t Document::decoded_bytes_total() const { return state_->decoded_total; }

}  // namespace folioscope

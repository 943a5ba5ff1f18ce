// The library side of Document: opening from memory, the page list, object
// lookup and stream data with decode caps. Compiled as C++17 (see
// reader_library.hpp).
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFCryptoImpl.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "capped_sink.hpp"
#include "core/limits.hpp"
#include "object_value_budget.hpp"
#include "page_tree_rereading.hpp"
#include "page_tree_repeats.hpp"
#include "plain_flate_stream.hpp"
#include "reader_internal.hpp"
#include "unreadable_object_streams.hpp"

namespace folioscope::detail {
namespace {

namespace limits = quorvane::limits;

std::shared_ptr<QPDFLogger> silent_logger() {
    auto logger = QPDFLogger::create();
    auto discard = std::make_shared<Pl_Discard>();
    logger->setInfo(discard);
    logger->setWarn(discard);
    logger->setError(discard);
    return logger;
}

QPDFObjectHandle page_tree_kids(QPDFObjectHandle node) {
    if (!node.isDictionary() || !node.hasKey("/Kids")) return QPDFObjectHandle();
    QPDFObjectHandle kids = node.getKey("/Kids");
    return kids.isArray() ? kids : QPDFObjectHandle();
}

// Why a document is refused before the library lists its pages.
struct Refused {
    std::string reason;
};

// The library lists the pages by recursion over the page tree nodes
// (dictionaries with a /Kids array), walking a node again each time a parent
// lists it, and makes a copy of a page each time it is listed again. A deep
// chain of nodes would overflow the stack there, and a page (or a node)
// listed many times would multiply into as many copies, so both are measured
// first. This walk keeps its own stack and measures each node once: its
// height and the pages listed below it (counted with repeats) are kept for
// every other parent that lists it. A kid that leads back to a node on the
// current chain is passed over, as the library refuses such loops.
class PageTreeCheck {
public:
    std::optional<Refused> check(QPDFObjectHandle root) {
        if (!enter(root)) return too_deep();
        while (!chain_.empty()) {
            Level& level = chain_.back();
            if (level.next < level.kids.getArrayNItems()) {
                if (!enter(level.kids.getArrayItem(level.next++))) return too_deep();
                continue;
            }
            const Level done = chain_.back();
            chain_.pop_back();
            if (done.id.isIndirect()) {
                measured_.emplace(done.id, Measure{done.height, done.listings});
                on_chain_.erase(done.id);
            }
            add_to_parent(Measure{done.height, done.listings});
        }
        const std::uint64_t repeats = root_listings_ - std::min<std::uint64_t>(root_listings_, pages_.size() + direct_pages_);
        if (repeats > limits::pdf_page_tree_repeats)
            return Refused{"page tree too large: " + std::to_string(repeats) + " repeated page listings"};
        return std::nullopt;
    }

private:
    struct Measure {
        std::size_t height = 0;
        std::uint64_t listings = 0;
    };
    struct Level {
        QPDFObjectHandle kids;
        QPDFObjGen id;
        int next = 0;
        std::size_t height = 0;
        std::uint64_t listings = 0;
    };

    static Refused too_deep() { return Refused{"page tree too deep"}; }

    // Counts saturate: a tree of shared nodes can list more pages than any
    // integer holds.
    static std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
        return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
    }

    void add_to_parent(const Measure& child) {
        if (chain_.empty()) {
            root_listings_ = child.listings;
            return;
        }
        Level& parent = chain_.back();
        parent.height = std::max(parent.height, child.height + 1);
        parent.listings = saturating_add(parent.listings, child.listings);
    }

    // Enters `node`; false when the chain through it is too long.
    bool enter(QPDFObjectHandle node) {
        if (!node.isDictionary()) return true;
        QPDFObjectHandle kids = page_tree_kids(node);
        const QPDFObjGen id = node.getObjGen();
        if (!kids.isInitialized()) {
            if (id.isIndirect()) pages_.insert(id);
            else ++direct_pages_;
            add_to_parent(Measure{0, 1});
            return true;
        }
        if (id.isIndirect()) {
            if (const auto known = measured_.find(id); known != measured_.end()) {
                add_to_parent(known->second);
                return chain_.size() + 1 + known->second.height <= limits::pdf_page_tree_depth;
            }
            if (!on_chain_.insert(id).second) return true;
        }
        chain_.push_back(Level{kids, id.isIndirect() ? id : QPDFObjGen(), 0, 0, 0});
        return chain_.size() <= limits::pdf_page_tree_depth;
    }

    std::vector<Level> chain_;
    std::map<QPDFObjGen, Measure> measured_;
    std::set<QPDFObjGen> on_chain_;
    std::set<QPDFObjGen> pages_;
    std::uint64_t direct_pages_ = 0;
    std::uint64_t root_listings_ = 0;
};

// The document's bytes as the library reads them, in place (no copy). Every
// move the library makes to a position of the file is reported to the
// document's value budget first, so each object is counted before the
// library parses it.
class BudgetedInput final : public BufferInputSource {
public:
    BudgetedInput(std::string_view bytes, ObjectValueBudget& budget)
        : BufferInputSource("PDF document",
                            new Buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())), bytes.size()),
                            true),
          budget_(budget) {}

    void seek(qpdf_offset_t offset, int whence) override {
        if (whence == SEEK_SET && offset >= 0) budget_.on_move(static_cast<std::uint64_t>(offset));
        BufferInputSource::seek(offset, whence);
    }

private:
    ObjectValueBudget& budget_;
};

// Decrypts a stream's stored bytes as the library does: RC4, or AES in CBC
// mode with the first block as the initialisation vector and the padding of
// the last block taken off, under the object's key. The document's method
// is asked each time, as the library sets it up only once it has read the
// encryption dictionary, and decrypts nothing before.
class LibraryStreamDecryption final : public StreamDecryption {
public:
    void attach(QPDF& qpdf) { qpdf_ = &qpdf; }

    Outcome decrypt(std::uint32_t number, std::uint32_t generation, std::string_view stored, bool own_crypt_filter,
                    std::string& out) override {
        if (qpdf_ == nullptr || !qpdf_->isEncrypted()) return Outcome::NotEncrypted;
        try {
            int revision = 0;
            int permissions = 0;
            int version = 0;
            QPDF::encryption_method_e stream_method = QPDF::e_unknown;
            QPDF::encryption_method_e string_method = QPDF::e_unknown;
            QPDF::encryption_method_e file_method = QPDF::e_unknown;
            qpdf_->isEncrypted(revision, permissions, version, stream_method, string_method, file_method);
            if (version >= 4 && own_crypt_filter) return Outcome::Unknown;
            if (version < 4) stream_method = QPDF::e_rc4;
            if (stream_method == QPDF::e_none) return Outcome::NotEncrypted;
            if (stream_method == QPDF::e_unknown) return Outcome::Unknown;
            const bool aes = stream_method == QPDF::e_aes || stream_method == QPDF::e_aesv3;
            const std::string key = QPDF::compute_data_key(qpdf_->getEncryptionKey(), static_cast<int>(number),
                                                           static_cast<int>(generation), aes, version, revision);
            if (aes) {
                aes_decrypt(key, stored, out);
            } else {
                rc4_decrypt(key, stored, out);
            }
            return Outcome::Decrypted;
        } catch (...) {
            return Outcome::Unknown;
        }
    }

private:
    static const unsigned char* bytes_of(std::string_view text) {
        return reinterpret_cast<const unsigned char*>(text.data());
    }

    static void rc4_decrypt(const std::string& key, std::string_view stored, std::string& out) {
        const std::shared_ptr<QPDFCryptoImpl> crypto = QPDFCryptoProvider::getImpl();
        crypto->RC4_init(bytes_of(key), static_cast<int>(key.size()));
        out.assign(stored);
        crypto->RC4_process(bytes_of(out), out.size(), reinterpret_cast<unsigned char*>(out.data()));
        crypto->RC4_finalize();
    }

    // A last block cut short is filled with zeros, as the library does.
    static void aes_decrypt(const std::string& key, std::string_view stored, std::string& out) {
        constexpr std::size_t block = QPDFCryptoImpl::rijndael_buf_size;
        out.clear();
        if (stored.size() <= block) return;
        unsigned char vector[block];
        std::copy(stored.begin(), stored.begin() + block, vector);
        std::string data(stored.substr(block));
        data.resize((data.size() + block - 1) / block * block, '\0');
        const std::shared_ptr<QPDFCryptoImpl> crypto = QPDFCryptoProvider::getImpl();
        crypto->rijndael_init(false, bytes_of(key), key.size(), true, vector);
        out.resize(data.size());
        for (std::size_t at = 0; at < data.size(); at += block) {
            crypto->rijndael_process(reinterpret_cast<unsigned char*>(data.data() + at),
                                     reinterpret_cast<unsigned char*>(out.data() + at));
        }
        crypto->rijndael_finalize();
        const auto padding = static_cast<unsigned char>(out.back());
        if (padding > block) return;
        for (std::size_t i = 1; i <= padding; ++i) {
            if (static_cast<unsigned char>(out[out.size() - i]) != padding) return;
        }
        out.resize(out.size() - padding);
    }

    QPDF* qpdf_ = nullptr;
};

// Sets up the giving of object-stream members alone, for a document that is
// not encrypted, has a catalog the library can read and a cross-reference
// stream (the trailer is then its dictionary, with /W, or a table names it
// under /XRefStm): only such a stream places objects in object streams.
void start_lone_members(DocumentState& state) {
    try {
        if (state.qpdf->isEncrypted()) return;
        QPDFObjectHandle trailer = state.qpdf->getTrailer();
        if (!trailer.hasKey("/W") && !trailer.hasKey("/XRefStm")) return;
        QPDFObjectHandle catalog = state.qpdf->getRoot();
        state.lone_members.emplace(*state.qpdf, catalog, state.object_streams);
    } catch (...) {
        // A document spent past its budget is refused once it is open.
        state.lone_members.reset();
    }
}

// A document the check cannot read is left to the library's own listing.
std::optional<Refused> refused_page_tree(QPDF& qpdf) {
    try {
        QPDFObjectHandle root = qpdf.getRoot();
        if (!root.isDictionary() || !root.hasKey("/Pages")) return std::nullopt;
        return PageTreeCheck().check(root.getKey("/Pages"));
    } catch (...) {
        return std::nullopt;
    }
}

// Whether a document that lists no pages names a page tree all the same:
// its catalog's /Pages is a reference the library reads as no dictionary,
// or a node whose kids all read as no page. Such a document is refused, not
// read as a document without pages.
bool page_tree_unreadable(QPDF& qpdf) {
    try {
        QPDFObjectHandle root = qpdf.getRoot();
        if (!root.isDictionary()) return false;
        // Not hasKey: the library holds a key whose value it read as null
        // for absent; a reference stays a reference.
        QPDFObjectHandle pages = root.getKey("/Pages");
        if (pages.isIndirect() && !pages.isDictionary()) return true;
        if (!pages.isDictionary()) return false;
        QPDFObjectHandle kids = pages.getKey("/Kids");
        return kids.isArray() && kids.getArrayNItems() > 0;
    } catch (...) {
        return false;
    }
}

void open_in_library(DocumentState& state, bool object_table) {
    state.qpdf = std::make_unique<QPDF>();
    state.qpdf->setLogger(silent_logger());
    state.qpdf->setSuppressWarnings(true);
    state.qpdf->setAttemptRecovery(true);
    auto decryption = std::make_unique<LibraryStreamDecryption>();
    decryption->attach(*state.qpdf);
    state.decryption = std::move(decryption);
    state.budget = std::make_unique<ObjectValueBudget>(state.bytes, *state.decryption, state.object_streams);
    state.qpdf->processInputSource(std::make_shared<BudgetedInput>(state.bytes, *state.budget),
                                   state.password ? state.password->c_str() : nullptr);
    // The library also accepts the given password as the owner password. A
    // document opens only through its user password, as viewers do: one with
    // an empty owner password but a real user password stays closed.
    if (state.qpdf->isEncrypted() && !state.qpdf->userPasswordMatched()) {
        throw QPDFExc(qpdf_e_password, "PDF document", "", 0, "the document needs a user password");
    }
    start_lone_members(state);
    std::optional<UnreadableObjectStreams> unreadable;
    if (!state.qpdf->isEncrypted()) unreadable.emplace(*state.qpdf, state.bytes, *state.budget);
    const bool nodes_given_again =
        reread_page_tree_nodes(*state.qpdf, state.bytes, state.lone_members ? &*state.lone_members : nullptr,
                               unreadable ? &*unreadable : nullptr);
    if (state.lone_members) state.lone_members->forget_decoded();
    state.object_streams.stop_keeping();
    if (std::optional<Refused> refused = refused_page_tree(*state.qpdf)) throw std::move(*refused);
    const bool tree_rewritten = untangle_page_tree(*state.qpdf);
    const std::vector<QPDFObjectHandle>& pages = state.qpdf->getAllPages();
    // The library warns whenever it repairs (its cross-reference table, or a
    // page tree it lists); a document it repaired, or whose objects a repair
    // of ours replaced, is read through the library alone. Without a repair
    // the library's table is the one it read on opening.
    if (object_table && !state.qpdf->isEncrypted() && !state.qpdf->anyWarnings() && !nodes_given_again &&
        !tree_rewritten) {
        state.table = std::make_unique<ObjectTable>(*state.qpdf, state.bytes, *state.budget,
                                                    state.lone_members ? &state.lone_members->xref_table() : nullptr);
    }
    state.pages.reserve(pages.size());
    for (const QPDFObjectHandle& page : pages) state.pages.push_back(ObjectHandle::wrap(page, state.table.get()));
    // The library turns some failures into damaged objects on its own; a
    // document that spent its budget while loading is refused all the same.
    if (state.budget->exceeded()) throw ObjectValuesExceeded{state.budget->values()};
    if (pages.empty() && page_tree_unreadable(*state.qpdf)) throw Refused{"the page tree cannot be read"};
}

ReaderError limit_error() { return {ReaderErrorKind::DecodeLimit, "decoded stream data exceeds its size cap"}; }

// Decodes a plain Flate stream without the library's decoder: its stored
// bytes are inflated in one piece. False when the stream is not plain Flate,
// its bytes cannot be read, or they do not inflate within `cap`; the caller
// then decodes through the library, which gives damaged and oversized
// streams their usual outcome. `out` is left empty on false.
bool inflated_plain_flate(DocumentState& state, QPDFObjectHandle stream, std::uint64_t cap, std::string& out) {
    std::string stored;
    if (!plain_flate_stored_bytes(stream, stored)) return false;
    if (!state.decompressor) {
        state.decompressor.reset(libdeflate_alloc_decompressor());
        if (!state.decompressor) return false;
    }
    if (inflate_zlib(*state.decompressor, stored, cap, out) != InflateOutcome::Inflated) return false;
    fit_to_size(out);  // decoded data is kept while the document is read
    return true;
}

// The kept bytes of the stream, taken out of the keeping; none when none are
// kept.
std::optional<std::string> take_kept(DocumentState& state, const ObjectId& id) {
    const auto kept = state.kept_streams.find(id);
    if (kept == state.kept_streams.end()) return std::nullopt;
    std::string bytes = std::move(kept->second);
    state.kept_streams.erase(kept);
    state.kept_total -= bytes.size();
    return bytes;
}

bool has_filter(const Object& stream) {
    const Object filter = stream.stream_dict().get("Filter");
    return filter.is_name() || (filter.is_array() && filter.size() > 0);
}

}  // namespace

DocumentState* open_document(std::shared_ptr<const std::string> owner, std::string_view bytes,
                             std::optional<std::string> password, bool object_table, ReaderError& error) {
    auto state = std::make_unique<DocumentState>();
    state->owner = std::move(owner);
    state->bytes = bytes;
    state->password = std::move(password);
    try {
        open_in_library(*state, object_table);
    } catch (Refused& refused) {
        error = {ReaderErrorKind::Parse, std::move(refused.reason)};
        return nullptr;
    } catch (const ObjectValuesExceeded& exceeded) {
        error = {ReaderErrorKind::Parse, object_values_message(exceeded.values)};
        return nullptr;
    } catch (...) {
        if (state->budget && state->budget->exceeded()) {
            error = {ReaderErrorKind::Parse, object_values_message(state->budget->values())};
            return nullptr;
        }
        error = reader_error_from_current_exception();
        return nullptr;
    }
    return state.release();
}

void destroy_document(DocumentState* state) {
    if (state == nullptr) return;
    // Handles hold the library's objects; drop them before its document goes.
    state->pages.clear();
    state->table.reset();
    delete state;
}

std::string_view document_bytes(const DocumentState& state) { return state.bytes; }
const std::shared_ptr<const std::string>& document_owner(const DocumentState& state) { return state.owner; }
const std::optional<std::string>& document_password(const DocumentState& state) { return state.password; }
const std::vector<Object>& document_pages(const DocumentState& state) { return state.pages; }

Object document_trailer(DocumentState& state) {
    try {
        return ObjectHandle::wrap(state.qpdf->getTrailer(), state.table.get());
    } catch (...) {
        return Object{};
    }
}

Object document_info(DocumentState& state) {
    try {
        // Not through the trailer's Object, whose key test would make the
        // library read the value.
        QPDFObjectHandle info = state.qpdf->getTrailer().getKey("/Info");
        if (state.lone_members && info.isIndirect()) state.lone_members->give(info.getObjGen(), "");
    } catch (...) {
        // Read through the library as it stands; a document spent past its
        // budget is refused at the end of its analysis.
    }
    return document_trailer(state).get("Info");
}

std::optional<Object> document_object(DocumentState& state, ObjectId id) {
    if (id.number == 0 || id.number > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return std::nullopt;
    try {
        if (state.table) {
            const ObjectTable::Resolved resolved = state.table->resolve(id);
            if (resolved.entry != nullptr) return ObjectHandle::wrap_parsed(*resolved.entry, 0);
            if (resolved.library == nullptr || const_cast<QPDFObjectHandle*>(resolved.library)->isNull()) return std::nullopt;
            return ObjectHandle::wrap(*resolved.library, state.table.get());
        }
        QPDFObjectHandle handle = state.qpdf->getObject(static_cast<int>(id.number), id.generation);
        if (handle.isNull()) return std::nullopt;
        return ObjectHandle::wrap(handle);
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<XrefLocation> document_xref_locations(DocumentState& state) {
    std::vector<XrefLocation> locations;
    try {
        const std::map<QPDFObjGen, QPDFXRefEntry> table = state.qpdf->getXRefTable();
        locations.reserve(table.size());
        for (const auto& [og, entry] : table) {
            if (og.getObj() <= 0 || og.getGen() < 0 || og.getGen() > std::numeric_limits<std::uint16_t>::max()) continue;
            XrefLocation location;
            location.id = ObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
            if (entry.getType() == 1 && entry.getOffset() >= 0) {
                location.kind = XrefLocation::Kind::InFile;
                location.offset = static_cast<std::uint64_t>(entry.getOffset());
            } else if (entry.getType() == 2 && entry.getObjStreamNumber() > 0) {
                location.kind = XrefLocation::Kind::InObjectStream;
                location.stream = static_cast<std::uint32_t>(entry.getObjStreamNumber());
            } else {
                continue;
            }
            locations.push_back(location);
        }
    } catch (...) {
        locations.clear();
    }
    return locations;
}

bool document_is_encrypted(DocumentState& state) {
    try {
        return state.qpdf->isEncrypted();
    } catch (...) {
        return true;
    }
}

bool stored_stream(DocumentState& state, const Object& stream, std::string& out, ReaderError& error) {
    const QPDFObjectHandle* handle = ObjectHandle::unwrap(stream);
    if (handle == nullptr || !stream.is_stream()) {
        error = {ReaderErrorKind::Other, "object is not a stream"};
        return false;
    }
    if (state.stored_total >= limits::pdf_document_stored_bytes) {
        error = {ReaderErrorKind::DecodeLimit, "stored stream data exceeds the document's cap"};
        return false;
    }
    try {
        auto buffer = const_cast<QPDFObjectHandle*>(handle)->getRawStreamData();
        state.stored_total += buffer->getSize();
        if (state.stored_total > limits::pdf_document_stored_bytes) {
            error = {ReaderErrorKind::DecodeLimit, "stored stream data exceeds the document's cap"};
            return false;
        }
        out.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
        return true;
    } catch (...) {
        error = reader_error_from_current_exception();
        return false;
    }
}

bool decoded_stream(DocumentState& state, const Object& stream, std::string& out, ReaderError& error) {
    const QPDFObjectHandle* handle = ObjectHandle::unwrap(stream);
    if (handle == nullptr || !stream.is_stream()) {
        error = {ReaderErrorKind::Other, "object is not a stream"};
        return false;
    }
    const auto id = stream.reference_id();
    const std::uint64_t remaining =
        limits::pdf_document_decoded_bytes - std::min(state.decoded_total, limits::pdf_document_decoded_bytes);
    if ((id && state.oversized_streams.count(*id) > 0) || remaining == 0) {
        error = limit_error();
        return false;
    }
    const std::uint64_t cap = std::min(limits::pdf_stream_decoded_bytes, remaining);
    // Kept bytes are what decoding gives again, when they fit the cap; past
    // it the stream is decoded, to fail exactly as decoding fails.
    if (std::optional<std::string> kept = id ? take_kept(state, *id) : std::nullopt; kept && kept->size() <= cap) {
        out = std::move(*kept);
        state.decoded_total += out.size();
        return true;
    }
    if (inflated_plain_flate(state, *handle, cap, out)) {
        state.decoded_total += out.size();
        return true;
    }
    out.clear();
    CappedSink sink(out, cap);
    bool filtered = false;
    bool ok = false;
    try {
        ok = const_cast<QPDFObjectHandle*>(handle)->pipeStreamData(&sink, &filtered, 0, qpdf_dl_specialized, true, false);
    } catch (...) {
        if (!sink.exceeded()) {
            state.decoded_total += out.size();
            error = reader_error_from_current_exception();
            return false;
        }
    }
    state.decoded_total += out.size();
    if (sink.exceeded()) {
        if (id && cap == limits::pdf_stream_decoded_bytes) state.oversized_streams.insert(*id);
        error = limit_error();
        return false;
    }
    if (!ok) {
        error = {ReaderErrorKind::DecodeFailed, "stream data could not be decoded"};
        return false;
    }
    if (!filtered && has_filter(stream)) {
        error = {ReaderErrorKind::DecodeFailed, "stream uses a filter that cannot be decoded"};
        return false;
    }
    return true;
}

void keep_decoded_stream(DocumentState& state, const Object& stream, std::string decoded) {
    const auto id = stream.reference_id();
    if (!id || !stream.is_stream() || state.kept_streams.count(*id) > 0) return;
    if (decoded.size() > limits::pdf_document_kept_decoded_bytes - state.kept_total) return;
    state.kept_total += decoded.size();
    state.kept_streams.emplace(*id, std::move(decoded));
}

std::uint64_t decoded_total(const DocumentState& state) { return state.decoded_total; }

std::optional<ReaderError> object_values_refusal(const DocumentState& state) {
    if (!state.budget || !state.budget->exceeded()) return std::nullopt;
    return ReaderError{ReaderErrorKind::Parse, object_values_message(state.budget->values())};
}

void read_with_members_apart(DocumentState& state, const std::function<void()>& read) {
    state.budget->pause_members(true);
    try {
        read();
    } catch (...) {
        state.budget->pause_members(false);
        throw;
    }
    state.budget->pause_members(false);
}

}  // namespace folioscope::detail

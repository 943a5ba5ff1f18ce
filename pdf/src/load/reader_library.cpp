// The library side of Document: opening from memory, the page list, object
// lookup and stream data with decode caps. Compiled as C++17 (see
// reader_library.hpp).
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>

#include <algorithm>
#include <map>
#include <set>
#include <limits>
#include <stdexcept>

#include "core/limits.hpp"
#include "reader_internal.hpp"

namespace folioscope::detail {
namespace {

namespace limits = quorvane::limits;

// Appends decoded bytes to a string and refuses to grow past `cap`: the write
// that would cross it throws, which makes the library report the decode as
// failed.
class CappedSink final : public Pipeline {
public:
    CappedSink(std::string& out, std::uint64_t cap) : Pipeline("decoded stream", nullptr), out_(out), cap_(cap) {}

    void write(unsigned char const* data, size_t length) override {
        if (length > cap_ - out_.size()) {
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
        const std::size_t doubled = std::max<std::size_t>(out_.capacity() * 2, 4096);
        out_.reserve(std::max(needed, static_cast<std::size_t>(std::min<std::uint64_t>(doubled, cap_))));
    }

    std::string& out_;
    std::uint64_t cap_;
    bool exceeded_ = false;
};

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

// Whether a chain of page tree nodes (dictionaries with a /Kids array) from
// the root runs longer than `limit`. The library lists the pages by recursion
// over the same nodes, so a deep chain would overflow the stack there. The
// walk keeps its own stack; each node is measured once (a node shared by
// several parents keeps its height), and a kid that leads back to a node
// on the current chain is passed over, as the library refuses such loops.
bool page_tree_deeper_than(QPDFObjectHandle root, std::size_t limit) {
    struct Level {
        QPDFObjectHandle kids;
        QPDFObjGen id;
        int next = 0;
        std::size_t height = 0;
    };
    std::map<QPDFObjGen, std::size_t> heights;
    std::set<QPDFObjGen> on_chain;
    std::vector<Level> chain;
    // Enters `node`; false when the chain through it is too long.
    auto enter = [&](QPDFObjectHandle node) {
        QPDFObjectHandle kids = page_tree_kids(node);
        if (!kids.isInitialized()) return true;
        const QPDFObjGen id = node.getObjGen();
        const bool indirect = id.isIndirect();
        if (indirect) {
            if (const auto known = heights.find(id); known != heights.end()) {
                if (!chain.empty()) chain.back().height = std::max(chain.back().height, known->second + 1);
                return chain.size() + 1 + known->second <= limit;
            }
            if (!on_chain.insert(id).second) return true;
        }
        chain.push_back(Level{kids, indirect ? id : QPDFObjGen(), 0, 0});
        return chain.size() <= limit;
    };
    if (!enter(root)) return true;
    while (!chain.empty()) {
        Level& level = chain.back();
        if (level.next < level.kids.getArrayNItems()) {
            QPDFObjectHandle kid = level.kids.getArrayItem(level.next++);
            if (!enter(kid)) return true;
            continue;
        }
        const Level done = chain.back();
        chain.pop_back();
        if (done.id.isIndirect()) {
            heights.emplace(done.id, done.height);
            on_chain.erase(done.id);
        }
        if (!chain.empty()) chain.back().height = std::max(chain.back().height, done.height + 1);
    }
    return false;
}

// A document the check cannot read is left to the library's own listing.
bool page_tree_too_deep(QPDF& qpdf) {
    try {
        QPDFObjectHandle root = qpdf.getRoot();
        if (!root.isDictionary() || !root.hasKey("/Pages")) return false;
        return page_tree_deeper_than(root.getKey("/Pages"), limits::pdf_page_tree_depth);
    } catch (...) {
        return false;
    }
}

// Thrown before the library lists the pages of a document whose page tree
// is deeper than the bound.
struct PageTreeTooDeep {};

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
    if (page_tree_too_deep(*state.qpdf)) throw PageTreeTooDeep{};
    const std::vector<QPDFObjectHandle>& pages = state.qpdf->getAllPages();
    state.pages.reserve(pages.size());
    for (const QPDFObjectHandle& page : pages) state.pages.push_back(ObjectHandle::wrap(page));
}

ReaderError limit_error() { return {ReaderErrorKind::DecodeLimit, "decoded stream data exceeds its size cap"}; }

// Appends the stream's stored bytes to a string. They are no larger than the
// document itself, which is already in memory.
class StoredSink final : public Pipeline {
public:
    explicit StoredSink(std::string& out) : Pipeline("stored stream", nullptr), out_(out) {}
    void write(unsigned char const* data, size_t length) override {
        out_.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

private:
    std::string& out_;
};

// Keys are tested with hasKey before getKey is asked: for an absent key the
// library builds a null object with a description of where it was sought.
// An absent key (or one holding null) gives the uninitialised handle, which
// no type test accepts.
QPDFObjectHandle present_value(QPDFObjectHandle& dict, const char* key) {
    return dict.hasKey(key) ? dict.getKey(key) : QPDFObjectHandle();
}

// A decode parameter the library's Flate decoder accepts: absent or an integer.
bool absent_or_integer(QPDFObjectHandle& parms, const char* key) {
    return !parms.hasKey(key) || parms.getKey(key).isInteger();
}

// True when the stream's only filter is FlateDecode and its parameters ask
// for no predictor: then its stored bytes are plain zlib data.
bool is_plain_flate(QPDFObjectHandle dict) {
    QPDFObjectHandle filter = present_value(dict, "/Filter");
    QPDFObjectHandle parms = present_value(dict, "/DecodeParms");
    if (filter.isArray()) {
        if (filter.getArrayNItems() != 1) return false;
        filter = filter.getArrayItem(0);
        if (parms.isArray()) {
            if (parms.getArrayNItems() != 1) return false;
            parms = parms.getArrayItem(0);
        }
    }
    if (!filter.isNameAndEquals("/FlateDecode")) return false;
    if (!parms.isInitialized() || parms.isNull()) return true;
    if (!parms.isDictionary()) return false;
    QPDFObjectHandle predictor = present_value(parms, "/Predictor");
    const bool no_predictor = !predictor.isInitialized() || (predictor.isInteger() && predictor.getIntValue() == 1);
    return no_predictor && absent_or_integer(parms, "/Columns") && absent_or_integer(parms, "/Colors") &&
           absent_or_integer(parms, "/BitsPerComponent");
}

// Decodes a plain Flate stream without the library's decoder: its stored
// bytes are inflated in one piece. False when the stream is not plain Flate,
// its bytes cannot be read, or they do not inflate within `cap`; the caller
// then decodes through the library, which gives damaged and oversized
// streams their usual outcome. `out` is left empty on false.
bool inflated_plain_flate(DocumentState& state, QPDFObjectHandle stream, std::uint64_t cap, std::string& out) {
    std::string stored;
    try {
        if (!is_plain_flate(stream.getDict())) return false;
        StoredSink sink(stored);
        if (!stream.pipeStreamData(&sink, nullptr, 0, qpdf_dl_none, true, false)) return false;
    } catch (...) {
        return false;
    }
    if (!state.decompressor) {
        state.decompressor.reset(libdeflate_alloc_decompressor());
        if (!state.decompressor) return false;
    }
    return inflate_zlib(*state.decompressor, stored, cap, out) == InflateOutcome::Inflated;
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

DocumentState* open_document(std::shared_ptr<const std::string> bytes, std::optional<std::string> password,
                             ReaderError& error) {
    auto state = std::make_unique<DocumentState>();
    state->bytes = bytes ? std::move(bytes) : std::make_shared<const std::string>();
    state->password = std::move(password);
    try {
        open_in_library(*state);
    } catch (const PageTreeTooDeep&) {
        error = {ReaderErrorKind::Parse, "page tree too deep"};
        return nullptr;
    } catch (...) {
        error = reader_error_from_current_exception();
        return nullptr;
    }
    return state.release();
}

void destroy_document(DocumentState* state) {
    if (state == nullptr) return;
    // Handles hold the library's objects; drop them before its document goes.
    state->pages.clear();
    delete state;
}

const std::shared_ptr<const std::string>& document_bytes(const DocumentState& state) { return state.bytes; }
const std::optional<std::string>& document_password(const DocumentState& state) { return state.password; }
const std::vector<Object>& document_pages(const DocumentState& state) { return state.pages; }

Object document_trailer(DocumentState& state) {
    try {
        return ObjectHandle::wrap(state.qpdf->getTrailer());
    } catch (...) {
        return Object{};
    }
}

std::optional<Object> document_object(DocumentState& state, ObjectId id) {
    if (id.number == 0 || id.number > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return std::nullopt;
    try {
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

}  // namespace folioscope::detail

// Document: the public face of a loaded document. The library work sits
// behind reader_library.hpp; the page-tree walks here use Objects only.
#include <unordered_set>

#include "core/limits.hpp"
#include "reader/library_only_opening.hpp"
#include "reader/reader.hpp"
#include "reader_library.hpp"

namespace folioscope {
namespace {

namespace limits = quorvane::limits;

// Gives both page-tree walks below the identity they compare nodes and dictionaries by. A direct
// object has no id, so it can never be recognised as seen before; each caller has to decide what
// that means for it.
std::optional<ObjectId> id_of(const Object& object) { return object.reference_id(); }

}  // namespace

// Moves the bytes into a shared buffer, so the Document owns its input and reopen() can share it
// without a copy.
std::expected<Document, ReaderError> Document::load(std::string bytes, std::optional<std::string> password) {
    return load(std::make_shared<const std::string>(std::move(bytes)), std::move(password));
}

std::expected<Document, ReaderError> Document::load(std::shared_ptr<const std::string> bytes,
                                                    std::optional<std::string> password) {
    // A null pointer is read as an empty input, since the next line dereferences it.
    if (!bytes) bytes = std::make_shared<const std::string>();
    // The view is taken before the pointer is moved: the order in which call arguments are
    // evaluated is not fixed. It stays valid because moving a shared_ptr does not move the string
    // it points to.
    const std::string_view view = *bytes;
    return open(std::move(bytes), view, std::move(password));
}

// Nothing keeps the bytes alive here: the caller must hold them unchanged for as long as this
// Document, or one reopened from it, exists.
std::expected<Document, ReaderError> Document::load_borrowed(std::string_view bytes,
                                                             std::optional<std::string> password) {
    // An empty view may hold no address; the library's buffer wants one.
    if (bytes.empty()) bytes = std::string_view("", 0);
    return open(nullptr, bytes, std::move(password));
}

std::expected<Document, ReaderError> Document::open(std::shared_ptr<const std::string> owner, std::string_view bytes,
                                                    std::optional<std::string> password, bool object_table) {
    ReaderError error;
    detail::DocumentState* state =
        detail::open_document(std::move(owner), bytes, std::move(password), object_table, error);
    // A null state means failure, with the reason already in error. Otherwise the raw pointer
    // passes straight to a Document, which destroys it through StateDeleter.
    if (state == nullptr) return std::unexpected(std::move(error));
    return Document(state);
}

// Passing false for the object table makes every object read go through the library alone, even in
// a document that would qualify for the table.
std::expected<Document, ReaderError> detail::LibraryOnlyOpening::load_borrowed(std::string_view bytes) {
    if (bytes.empty()) bytes = std::string_view("", 0);
    return Document::open(nullptr, bytes, std::nullopt, false);
}

// Teardown has an order: destroy_document drops the page handles and the table before the
// library's document they refer to.
void Document::StateDeleter::operator()(detail::DocumentState* state) const { detail::destroy_document(state); }

Document::Document(detail::DocumentState* state) : state_(state) {}
// The methods below dereference state_ without a test, so a Document that has been moved from must
// be assigned again before it is asked anything.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

// The new Document shares the input buffer but gets a state of its own: its decode and stored
// totals start at zero and it has no kept streams.
std::expected<Document, ReaderError> Document::reopen() const {
    return open(detail::document_owner(*state_), detail::document_bytes(*state_), detail::document_password(*state_));
}

std::string_view Document::bytes() const { return detail::document_bytes(*state_); }

const std::vector<Object>& Document::pages() const { return detail::document_pages(*state_); }

std::optional<Object> Document::page(std::uint32_t number) const {
    const std::vector<Object>& all = pages();
    // Page numbers start at 1: of three pages, 1 gives all[0] and 3 gives all[2], while 0 and 4
    // give nothing. Without the zero test, number - 1 would wrap around.
    if (number == 0 || number > all.size()) return std::nullopt;
    return all[number - 1];
}

Object Document::trailer() const { return detail::document_trailer(*state_); }

Object Document::root() const { return trailer().get("Root"); }

Object Document::info() const { return detail::document_info(*state_); }

// Empty for object number 0, for a null object and for one whose reading throws; the caller cannot
// tell these apart.
std::optional<Object> Document::object(ObjectId id) const { return detail::document_object(*state_, id); }

std::vector<XrefLocation> Document::xref_locations() const { return detail::document_xref_locations(*state_); }

bool Document::is_encrypted() const { return detail::document_is_encrypted(*state_); }

std::vector<ObjectId> Document::page_content_ids(const Object& page) const {
    std::vector<ObjectId> ids;
    const Object contents = page.get("Contents");
    // The array test comes first because a reference reads as its target: a /Contents of 5 0 R
    // that leads to [6 0 R 7 0 R] gives 6 and 7, not 5. Order and repeats are kept, and direct
    // items are left out.
    if (contents.is_array()) {
        for (const Object& item : contents.items()) {
            if (auto id = id_of(item)) ids.push_back(*id);
        }
    } else if (auto id = id_of(contents)) {
        ids.push_back(*id);
    }
    return ids;
}

PageResources Document::page_resources(const Object& page) const {
    PageResources resources;
    const Object own = page.get("Resources");
    // Only a dictionary written in the page itself counts as its own; one behind a reference goes
    // to by_reference in the loop.
    if (own.is_dictionary() && !own.is_reference()) resources.own = own;
    std::unordered_set<ObjectId, ObjectIdHash> visited;
    Object node = page;
    for (std::size_t depth = 0; depth < limits::pdf_graph_depth; ++depth) {
        const Object node_resources = node.get("Resources");
        if (node_resources.is_reference()) resources.by_reference.push_back(node_resources);
        const Object parent = node.get("Parent");
        const auto parent_id = id_of(parent);
        // A parent without an id ends this walk, unlike the one in page_resource_chain. The
        // visited set ends a /Parent loop, and the depth limit bounds a long chain.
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
        // Nearest dictionary first, each referenced one once: if a page and its parent both name 9
        // 0 R, it is listed for the page only. Direct dictionaries have no id to compare and are
        // always listed.
        if (resources.is_dictionary() && (!resources_id || listed.insert(*resources_id).second)) {
            chain.push_back(resources);
        }
        const Object parent = node.get("Parent");
        const auto parent_id = id_of(parent);
        // A direct parent is followed too; with no id to check, only the depth limit bounds a
        // chain of those.
        if (!parent.is_dictionary() || (parent_id && !visited_nodes.insert(*parent_id).second)) break;
        node = parent;
    }
    return chain;
}

std::vector<std::pair<std::string, Object>> Document::page_resource_entries(const Object& page,
                                                                            std::string_view category) const {
    std::vector<std::pair<std::string, Object>> found;
    // One dictionary names each entry once, so the set of names taken is
    // needed (and built) only when a second dictionary follows.
    std::unordered_set<std::string> names;
    const std::vector<Object> chain = page_resource_chain(page);
    for (std::size_t index = 0; index < chain.size(); ++index) {
        if (index == 1) {
            for (const auto& entry : found) names.insert(entry.first);
        }
        for (auto& [name, value] : chain[index].get(category).entries()) {
            // The nearest dictionary wins: with F1 on the page and F1 and F2 on its parent, the
            // result is the page's F1 and the parent's F2. The name is copied into the set before
            // it is moved into the result.
            if (index == 0 || names.insert(name).second) found.emplace_back(std::move(name), std::move(value));
        }
    }
    return found;
}

// Returns the bytes without applying the stream's filters. Each successful read counts towards the
// document's stored cap, so reading one stream twice costs twice.
std::expected<std::string, ReaderError> Document::stored_stream_data(const Object& stream) const {
    std::string out;
    ReaderError error;
    if (!detail::stored_stream(*state_, stream, out, error)) return std::unexpected(std::move(error));
    return out;
}

bool Document::has_filter(const Object& stream) {
    const Object filter = stream.stream_dict().get("Filter");
    // An empty filter array counts as no filter.
    return filter.is_name() || (filter.is_array() && filter.size() > 0);
}

// Bytes kept by keep_decoded_stream are handed out once and then forgotten; they count towards the
// decoded total like a fresh decode.
std::expected<std::string, ReaderError> Document::decoded_stream_data(const Object& stream) const {
    std::string out;
    ReaderError error;
    if (!detail::decoded_stream(*state_, stream, out, error)) return std::unexpected(std::move(error));
    return out;
}

// The bytes must be exactly what the stream decodes to, as the next decode returns them unchecked.
// Nothing is kept for a stream without an id, one already kept, or one that would pass the cap on
// kept bytes.
void Document::keep_decoded_stream(const Object& stream, std::string decoded) const {
    detail::keep_decoded_stream(*state_, stream, std::move(decoded));
}

std::uint64_t Document::decoded_bytes_total() const { return detail::decoded_total(*state_); }

// Lookups such as object() turn exceptions into empty results, so a budget spent during analysis
// has to be asked for here.
std::optional<ReaderError> Document::object_values_refusal() const { return detail::object_values_refusal(*state_); }

// The pause is lifted even when read throws, and the exception then goes on to the caller.
void Document::read_object_streams_apart(const std::function<void()>& read) const {
    detail::read_with_members_apart(*state_, read);
}

}  // namespace folioscope

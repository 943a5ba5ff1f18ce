// Object: reading values through the library's object handles. Every read
// may make the library parse an object from the file, which can throw on a
// damaged file; such a failure reads as "nothing here". Compiled as C++17
// (see reader_library.hpp).
#include <algorithm>
#include <limits>
#include <new>
#include <type_traits>

#include "reader_internal.hpp"

namespace folioscope {
namespace {

using detail::ObjectHandle;

using Settled = detail::ObjectHandle::Settled;
using detail::ObjectTable;
using detail::TableEntry;

// Runs a read on the library's value, giving `fallback` when there is none
// or the library throws.
template <typename Result, typename Read>
Result read_or(const Settled& settled, Result fallback, Read read) {
    // A value held by the table settles with a null handle too, so callers test settled.entry
    // first. Reaching this line with an entry set gives the fallback, which stream_dict() relies
    // on.
    if (settled.handle == nullptr) return fallback;
    try {
        // The library's accessors are not const, since reading an indirect value may load it; the
        // cast lets const Objects be read.
        return read(*const_cast<QPDFObjectHandle*>(settled.handle));
    } catch (...) {
        // Catching everything keeps the Object accessors from throwing: the caller sees the same
        // fallback for a damaged value as for a missing one.
        return fallback;
    }
}

// Requires settled.entry to be set; the values of one entry lie in a flat array, and index picks
// the one meant.
const ParsedValue& value_of(const Settled& settled) { return settled.entry->parsed.values[settled.index]; }

std::string_view text_of(const Settled& settled) { return settled.entry->parsed.text_of(value_of(settled)); }

// Sets the entry or the library's handle, not both. Index 0 is the top value of the resolved
// object, with anything nested in it at higher indexes.
Settled settled_resolution(ObjectTable& table, ObjectId id) {
    const ObjectTable::Resolved resolved = table.resolve(id);
    if (resolved.entry != nullptr) return Settled{nullptr, &table, resolved.entry, 0};
    return Settled{resolved.library, &table, nullptr, 0};
}

// Whether the library reads its value as null; throws as the library's
// reading throws, for the caller to read as the library path does.
bool library_null(const QPDFObjectHandle* handle) {
    return handle == nullptr || const_cast<QPDFObjectHandle*>(handle)->isNull();
}

// A Settled with neither entry nor handle counts as null here, so once this returns false and
// entry is unset, the handle can be dereferenced.
bool settled_null(const Settled& settled) {
    if (settled.entry != nullptr) return value_of(settled).kind == ParsedKind::Null;
    return library_null(settled.handle);
}

// The Object for a value the library holds in a container: an indirect one
// resolved through the table, when there is one. Null when the value reads
// as null (as the library's dictionaries give no such value). Throws as the
// library's reading throws.
Object dictionary_value(QPDFObjectHandle value, ObjectTable* table) {
    if (table != nullptr && value.isIndirect()) {
        const QPDFObjGen og = value.getObjGen();
        // ObjectId keeps the generation in 16 bits, so an id that does not fit must not reach the
        // casts: generation 65536 would become 0 and name a different object. Such a value is read
        // through the library's own handle below.
        if (og.getObj() > 0 && og.getGen() >= 0 && og.getGen() <= std::numeric_limits<std::uint16_t>::max()) {
            const Settled settled = settled_resolution(
                *table, ObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())});
            // This test has to come before the dereference below, because an unresolved object
            // settles with a null handle.
            if (settled_null(settled)) return Object{};
            if (settled.entry != nullptr) return ObjectHandle::wrap_parsed(*settled.entry, 0);
            // The Object gets its own copy of the handle, and the table goes with it so that
            // references deeper inside resolve through the table as well.
            return ObjectHandle::wrap(*settled.handle, table);
        }
    }
    if (value.isNull()) return Object{};
    return ObjectHandle::wrap(std::move(value), table);
}

// The Object for the value at `index` of a table entry's dictionary: a
// reference resolved, null when it reads as null. Throws as the library's
// reading throws.
Object parsed_dictionary_value(const TableEntry& entry, std::uint32_t index) {
    const ParsedValue& value = entry.parsed.values[index];
    if (value.kind == ParsedKind::Null) return Object{};
    // A direct value needs no resolving: the Object points into the same entry at this index.
    if (value.kind != ParsedKind::Reference) return ObjectHandle::wrap_parsed(entry, index);
    const Settled settled = settled_resolution(*entry.table, value.reference);
    if (settled_null(settled)) return Object{};
    if (settled.entry != nullptr) return ObjectHandle::wrap_parsed(*settled.entry, 0);
    return ObjectHandle::wrap(*settled.handle, entry.table);
}

// A table entry's dictionary keys (the index of each key) in key order.
std::vector<std::uint32_t> parsed_keys(const Settled& settled) {
    const ParsedObject& parsed = settled.entry->parsed;
    const ParsedValue& dictionary = value_of(settled);
    // Larger dictionaries take their sorted keys from the table; smaller ones are sorted here on
    // each call.
    if (dictionary.count >= 16) return settled.table->sorted_keys(*settled.entry, settled.index);
    std::vector<std::uint32_t> keys;
    keys.reserve(dictionary.count);
    // A key is followed by its value, and a value's end is the index just past everything nested
    // in it, so the next key starts there. With the dictionary at 0 (end 7), a key at 1 whose
    // value is a two-item array at 2 (end 5), and a key at 5 whose value is at 6 (end 7), the loop
    // collects 1 and 5.
    for (std::uint32_t key = settled.index + 1; key < dictionary.end; key = parsed.values[key + 1].end) keys.push_back(key);
    // Comparing the bytes of the names gives the same order as the library's std::map, so a walk
    // visits entries alike on both paths.
    std::sort(keys.begin(), keys.end(), [&](std::uint32_t a, std::uint32_t b) {
        return parsed.text_of(parsed.values[a]) < parsed.text_of(parsed.values[b]);
    });
    return keys;
}

ObjectKind object_kind_of(qpdf_object_type_e type) {
    switch (type) {
        case ot_boolean: return ObjectKind::Boolean;
        case ot_integer: return ObjectKind::Integer;
        case ot_real: return ObjectKind::Real;
        case ot_name: return ObjectKind::Name;
        case ot_string: return ObjectKind::String;
        case ot_array: return ObjectKind::Array;
        case ot_dictionary: return ObjectKind::Dictionary;
        case ot_stream: return ObjectKind::Stream;
        // Types without a counterpart in ObjectKind, such as the library's uninitialized or
        // reserved ones, read as Null.
        default: return ObjectKind::Null;
    }
}

// The library spells names with their leading slash while Object's callers and the table leave it
// out: "Type" becomes "/Type" before a library lookup.
std::string slashed(std::string_view key) {
    std::string name;
    name.reserve(key.size() + 1);
    name += '/';
    name += key;
    return name;
}

// The dictionary a key is looked up in: the object itself, or a stream's
// dictionary.
QPDFObjectHandle dictionary_of(QPDFObjectHandle& handle) {
    if (handle.isDictionary()) return handle;
    if (handle.isStream()) return handle.getDict();
    // Any other kind gives a null handle, so callers check isDictionary() before using the result.
    return QPDFObjectHandle::newNull();
}

// Calls `visit` with a dictionary's entries in key order, null values left
// out, until it returns false. Dictionaries of the library are walked over a
// copy of their map: it holds null values too, but the library's key
// iterator would build the key set twice and resolve every value before
// the first is visited. Throws as the library's reading throws.
template <typename Visit>
void walk_entries(const Settled& settled, Visit&& visit) {
    if (settled.entry != nullptr) {
        if (value_of(settled).kind != ParsedKind::Dictionary) return;
        const ParsedObject& parsed = settled.entry->parsed;
        std::string name;
        for (const std::uint32_t key : parsed_keys(settled)) {
            // The value sits directly after its key. It is resolved only when the walk gets to it,
            // so a visitor that stops early spares the remaining references.
            const Object value = parsed_dictionary_value(*settled.entry, key + 1);
            if (ObjectHandle::empty(value)) continue;
            // One string is reused for each key, so a visitor that wants to keep the name has to
            // copy it, as entries() does.
            name.assign(parsed.text_of(parsed.values[key]));
            if (!visit(name, value)) return;
        }
        return;
    }
    if (settled.handle == nullptr) return;
    QPDFObjectHandle dict = dictionary_of(*const_cast<QPDFObjectHandle*>(settled.handle));
    if (!dict.isDictionary()) return;
    for (auto& [key, value] : dict.getDictAsMap()) {
        const Object object = dictionary_value(value, settled.table);
        if (ObjectHandle::empty(object)) continue;
        // The slash is dropped to match the table's names. substr(1) on an empty key would throw
        // and end the walk, hence the test.
        if (!visit(key.empty() ? key : key.substr(1), object)) return;
    }
}

}  // namespace

// Builds the handle in place inside the Object's raw storage. The checks below guard the fit of
// that storage and the noexcept promise of move_from and destroy; a library whose handle breaks
// one of them stops the build.
Object detail::ObjectHandle::wrap(QPDFObjectHandle handle, ObjectTable* table) {
    static_assert(sizeof(QPDFObjectHandle) <= Object::handle_size, "Object's storage is too small for the handle");
    static_assert(alignof(QPDFObjectHandle) <= Object::handle_align, "Object's storage is not aligned for the handle");
    static_assert(std::is_nothrow_move_constructible_v<QPDFObjectHandle>, "moving an Object must not throw");
    static_assert(std::is_nothrow_destructible_v<QPDFObjectHandle>, "destroying an Object must not throw");
    Object object;
    ::new (static_cast<void*>(object.storage_)) QPDFObjectHandle(std::move(handle));
    // engaged_ records that storage_ holds a live handle, so it is set only once the handle has
    // been constructed.
    object.engaged_ = true;
    object.table_ = table;
    return object;
}

// Only a pointer to the entry is stored, so the entry must outlive the Object and its copies. The
// storage for a handle stays unused and engaged_ stays false.
Object detail::ObjectHandle::wrap_parsed(const TableEntry& entry, std::uint32_t index) {
    Object object;
    object.entry_ = &entry;
    object.index_ = index;
    object.table_ = entry.table;
    return object;
}

// Turns an Object into what it stands for now, following a reference if it is one. The accessors
// for values start here and then take the entry path or the handle path. The result is not stored
// in the Object, so each read settles anew.
detail::ObjectHandle::Settled detail::ObjectHandle::settle(const Object& object) {
    if (object.engaged_) {
        const QPDFObjectHandle* handle = held(object);
        // With a table, even a handle from the library is looked up there by its id, so the same
        // object gives the same answers whichever way the Object was made.
        if (object.table_ != nullptr && handle->isIndirect()) {
            const QPDFObjGen og = handle->getObjGen();
            if (og.getObj() > 0 && og.getGen() >= 0 && og.getGen() <= std::numeric_limits<std::uint16_t>::max()) {
                return settled_resolution(*object.table_, ObjectId{static_cast<std::uint32_t>(og.getObj()),
                                                                   static_cast<std::uint16_t>(og.getGen())});
            }
        }
        // Direct values, Objects without a table and ids that do not fit ObjectId are read through
        // the handle they hold. The pointer leads into the Object's own storage and is good only
        // while that Object lives unchanged.
        return Settled{handle, object.table_, nullptr, 0};
    }
    // An empty Object has neither handle nor entry; the blank result makes each accessor give its
    // fallback.
    if (object.entry_ == nullptr) return Settled{};
    const ParsedValue& value = object.entry_->parsed.values[object.index_];
    if (value.kind == ParsedKind::Reference) return settled_resolution(*object.entry_->table, value.reference);
    return Settled{nullptr, object.entry_->table, object.entry_, object.index_};
}

// Null for an empty Object, but also for a value that settles to a table entry, so null here does
// not mean the value is missing.
const QPDFObjectHandle* detail::ObjectHandle::unwrap(const Object& object) { return settle(object).handle; }

// Requires entry_ to be set. If entry 12 0 is an array whose first item, at index 1, refers to 7
// 0, then index 1 gives 7 0 and index 0 gives 12 0; a direct number in that array has no id.
std::optional<ObjectId> detail::ObjectHandle::parsed_reference_id(const Object& object) {
    const ParsedValue& value = object.entry_->parsed.values[object.index_];
    if (value.kind == ParsedKind::Reference) return value.reference;
    if (object.index_ == 0) return object.entry_->id;
    return std::nullopt;
}

// Requires other to be engaged and this storage to hold no live handle, since the old one would be
// overwritten without being destroyed. Only the handle and engaged_ are handled here; table_,
// entry_ and index_ are left to the caller. The copied handle refers to the same library object.
void Object::copy_from(const Object& other) {
    ::new (static_cast<void*>(storage_)) QPDFObjectHandle(*ObjectHandle::held(other));
    engaged_ = true;
}

void Object::move_from(Object& other) noexcept {
    ::new (static_cast<void*>(storage_)) QPDFObjectHandle(std::move(*ObjectHandle::held(other)));
    engaged_ = true;
    // A moved-from handle is still a live C++ object and needs its destructor run; this also
    // leaves other disengaged.
    other.destroy();
}

// Requires a live handle. Clearing engaged_ afterwards keeps the handle from being destroyed
// twice.
void Object::destroy() noexcept {
    ObjectHandle::held(*this)->~QPDFObjectHandle();
    engaged_ = false;
}

ObjectKind Object::kind() const {
    const Settled settled = ObjectHandle::settle(*this);
    if (settled.entry != nullptr) return object_kind_of(value_of(settled).kind);
    return read_or(settled, ObjectKind::Null, [](QPDFObjectHandle& h) { return object_kind_of(h.getTypeCode()); });
}

bool Object::is_number() const {
    const ObjectKind k = kind();
    return k == ObjectKind::Integer || k == ObjectKind::Real;
}

// Works on the Object as it stands instead of settling it, because settling would replace a
// reference by its target and lose the id.
std::optional<ObjectId> Object::reference_id() const {
    if (entry_ != nullptr) return ObjectHandle::parsed_reference_id(*this);
    if (!engaged_) return std::nullopt;
    const QPDFObjectHandle* handle = ObjectHandle::held(*this);
    if (!handle->isIndirect()) return std::nullopt;
    const QPDFObjGen og = handle->getObjGen();
    // The same limits as in settle(): an id that cannot be held in ObjectId is reported as none
    // instead of being cut down to another object's id.
    if (og.getObj() <= 0 || og.getGen() < 0 || og.getGen() > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    return ObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
}

std::optional<bool> Object::as_bool() const {
    const Settled settled = ObjectHandle::settle(*this);
    if (settled.entry != nullptr) {
        const ParsedValue& value = value_of(settled);
        if (value.kind != ParsedKind::Boolean) return std::nullopt;
        return value.boolean;
    }
    return read_or(settled, std::optional<bool>{}, [](QPDFObjectHandle& h) -> std::optional<bool> {
        if (!h.isBool()) return std::nullopt;
        return h.getBoolValue();
    });
}

std::optional<std::int64_t> Object::as_integer() const {
    const Settled settled = ObjectHandle::settle(*this);
    if (settled.entry != nullptr) {
        const ParsedValue& value = value_of(settled);
        if (value.kind != ParsedKind::Integer) return std::nullopt;
        return value.integer;
    }
    return read_or(settled, std::optional<std::int64_t>{}, [](QPDFObjectHandle& h) -> std::optional<std::int64_t> {
        if (!h.isInteger()) return std::nullopt;
        return static_cast<std::int64_t>(h.getIntValue());
    });
}

std::optional<double> Object::as_number() const {
    const Settled settled = ObjectHandle::settle(*this);
    if (settled.entry != nullptr) {
        const ParsedValue& value = value_of(settled);
        // Integers above 2^53 may be rounded: 9007199254740993 becomes 9007199254740992. Use
        // as_integer() where the exact value matters.
        if (value.kind == ParsedKind::Integer) return static_cast<double>(value.integer);
        if (value.kind == ParsedKind::Real) return value.real;
        return std::nullopt;
    }
    return read_or(settled, std::optional<double>{}, [](QPDFObjectHandle& h) -> std::optional<double> {
        if (!h.isNumber()) return std::nullopt;
        return h.getNumericValue();
    });
}

std::optional<std::string> Object::as_name() const {
    const Settled settled = ObjectHandle::settle(*this);
    if (settled.entry != nullptr) {
        if (value_of(settled).kind != ParsedKind::Name) return std::nullopt;
        return std::string(text_of(settled));
    }
    return read_or(settled, std::optional<std::string>{}, [](QPDFObjectHandle& h) -> std::optional<std::string> {
        if (!h.isName()) return std::nullopt;
        std::string name = h.getName();
        // Removes the library's slash so that both paths return the name in the same form.
        if (!name.empty() && name.front() == '/') name.erase(0, 1);
        return name;
    });
}

// The name is given without its slash; slashed() adds it for the library's comparison.
bool Object::is_name(std::string_view name) const {
    const Settled settled = ObjectHandle::settle(*this);
    if (settled.entry != nullptr) return value_of(settled).kind == ParsedKind::Name && text_of(settled) == name;
    return read_or(settled, false, [&](QPDFObjectHandle& h) { return h.isNameAndEquals(slashed(name)); });
}

std::optional<std::string> Object::as_string() const {
    const Settled settled = ObjectHandle::settle(*this);
    if (settled.entry != nullptr) {
        if (value_of(settled).kind != ParsedKind::String) return std::nullopt;
        return std::string(text_of(settled));
    }
    return read_or(settled, std::optional<std::string>{}, [](QPDFObjectHandle& h) -> std::optional<std::string> {
        if (!h.isString()) return std::nullopt;
        return h.getStringValue();
    });
}

std::size_t Object::size() const {
    const Settled settled = ObjectHandle::settle(*this);
    if (settled.entry != nullptr) {
        const ParsedValue& value = value_of(settled);
        // A dictionary's count is its number of entries, so the kind must be tested for a
        // dictionary to report size 0.
        return value.kind == ParsedKind::Array ? value.count : 0;
    }
    return read_or(settled, std::size_t{0}, [](QPDFObjectHandle& h) -> std::size_t {
        if (!h.isArray()) return 0;
        const int n = h.getArrayNItems();
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    });
}

Object Object::at(std::size_t index) const {
    const Settled settled = ObjectHandle::settle(*this);
    if (settled.entry != nullptr) {
        if (value_of(settled).kind != ParsedKind::Array) return Object{};
        // The table turns the position in the array into an index in the entry's flat values. The
        // two differ once an earlier item is itself a container.
        const std::optional<std::uint32_t> item = settled.table->item(*settled.entry, settled.index, index);
        return item ? ObjectHandle::wrap_parsed(*settled.entry, *item) : Object{};
    }
    return read_or(settled, Object{}, [&](QPDFObjectHandle& h) {
        // The library counts in int, so the index is checked before it is narrowed: 4294967296
        // would otherwise turn into 0 and return the first item.
        if (!h.isArray() || index >= static_cast<std::size_t>(std::numeric_limits<int>::max())) return Object{};
        const int i = static_cast<int>(index);
        if (i >= h.getArrayNItems()) return Object{};
        return ObjectHandle::wrap(h.getArrayItem(i), settled.table);
    });
}

std::vector<Object> Object::items() const {
    const Settled settled = ObjectHandle::settle(*this);
    if (settled.entry != nullptr) {
        std::vector<Object> items;
        const ParsedValue& array = value_of(settled);
        if (array.kind != ParsedKind::Array) return items;
        const std::vector<ParsedValue>& values = settled.entry->parsed.values;
        items.reserve(array.count);
        // Going to each item's end skips whatever is nested in it. For [1 [2 3] 4] at index 0 the
        // items lie at 1, 2 and 5, and the 2 and 3 at indexes 3 and 4 are passed over.
        for (std::uint32_t at = settled.index + 1; at < array.end; at = values[at].end) {
            items.push_back(ObjectHandle::wrap_parsed(*settled.entry, at));
        }
        return items;
    }
    return read_or(settled, std::vector<Object>{}, [&](QPDFObjectHandle& h) {
        std::vector<Object> items;
        if (!h.isArray()) return items;
        // By index: the library's item iterators allocate their own state.
        const int count = h.getArrayNItems();
        // A negative count cast to size_t would be a huge request that makes reserve throw.
        items.reserve(static_cast<std::size_t>(std::max(count, 0)));
        // Null items are kept, unlike null dictionary values, so positions here agree with at().
        for (int i = 0; i < count; ++i) items.push_back(ObjectHandle::wrap(h.getArrayItem(i), settled.table));
        return items;
    });
}

Object Object::get(std::string_view key) const {
    const Settled settled = ObjectHandle::settle(*this);
    if (settled.entry != nullptr) {
        if (value_of(settled).kind != ParsedKind::Dictionary) return Object{};
        // The result is the index of the value, not of its key, so it can go straight to
        // parsed_dictionary_value.
        const std::optional<std::uint32_t> value = settled.table->find(*settled.entry, settled.index, key);
        if (!value) return Object{};
        // This path does not run inside read_or, yet resolving a reference may still throw from
        // the library, so it needs its own catch.
        try {
            return parsed_dictionary_value(*settled.entry, *value);
        } catch (...) {
            return Object{};
        }
    }
    return read_or(settled, Object{}, [&](QPDFObjectHandle& h) {
        // A dictionary is read through its own handle, without a copy.
        QPDFObjectHandle stream_dict;
        QPDFObjectHandle* dict = &h;
        if (!h.isDictionary()) {
            if (!h.isStream()) return Object{};
            // Kept in a variable outside this block so that dict still points to a live handle
            // when the key is read.
            stream_dict = h.getDict();
            dict = &stream_dict;
        }
        const std::string name = slashed(key);
        // A missing key comes back from getKey as null, which dictionary_value turns into an empty
        // Object, so no hasKey call is needed here.
        if (settled.table != nullptr) return dictionary_value(dict->getKey(name), settled.table);
        // hasKey is also false for a key whose value is null, which gives the same result as the
        // table's path.
        if (!dict->hasKey(name)) return Object{};
        return ObjectHandle::wrap(dict->getKey(name));
    });
}

bool Object::has(std::string_view key) const {
    const Settled settled = ObjectHandle::settle(*this);
    // When a table is involved the answer comes from get(), so the two cannot disagree: a missing
    // key, a null value and a failed read all give false.
    if (settled.entry != nullptr || settled.table != nullptr) {
        const Object value = get(key);
        return value.engaged_ || value.entry_ != nullptr;
    }
    return read_or(settled, false, [&](QPDFObjectHandle& h) {
        QPDFObjectHandle dict = dictionary_of(h);
        return dict.isDictionary() && dict.hasKey(slashed(key));
    });
}

std::vector<std::pair<std::string, Object>> Object::entries() const {
    using Entries = std::vector<std::pair<std::string, Object>>;
    Entries entries;
    try {
        walk_entries(ObjectHandle::settle(*this), [&](const std::string& key, const Object& value) {
            entries.emplace_back(key, value);
            return true;
        });
    } catch (...) {
        // A value the library fails to read fails the whole walk, as it does
        // on the library's own path.
        return Entries{};
    }
    return entries;
}

// Unlike entries(), which gives back nothing after a failure, entries already passed to visit stay
// visited. An exception thrown by visit itself also ends the walk here and does not reach the
// caller.
void Object::visit_entries(const std::function<bool(const std::string& key, const Object& value)>& visit) const {
    try {
        walk_entries(ObjectHandle::settle(*this), visit);
    } catch (...) {
        // The walk stops where the library fails.
    }
}

// Gives an empty Object for a plain dictionary, whereas get() accepts both. A value settled to a
// table entry has no handle and so gives an empty Object as well.
Object Object::stream_dict() const {
    const Settled settled = ObjectHandle::settle(*this);
    return read_or(settled, Object{}, [&](QPDFObjectHandle& h) {
        if (!h.isStream()) return Object{};
        return ObjectHandle::wrap(h.getDict(), settled.table);
    });
}

bool Object::same_object(const Object& other) const {
    const std::optional<ObjectId> a_id = reference_id();
    const std::optional<ObjectId> b_id = other.reference_id();
    // Ids decide first, so a reference held by the table and a library handle for the same object
    // compare equal. If only one side has an id, the two are different.
    if (a_id || b_id) return a_id && b_id && *a_id == *b_id;
    if (entry_ != nullptr || other.entry_ != nullptr) return ObjectHandle::same_direct_value(*this, other);
    const QPDFObjectHandle* a = engaged_ ? ObjectHandle::held(*this) : nullptr;
    const QPDFObjectHandle* b = other.engaged_ ? ObjectHandle::held(other) : nullptr;
    // Two empty Objects count as the same; an empty one and a held value do not.
    if (a == nullptr || b == nullptr) return a == b;
    // Handles can still be indirect here when their ids did not fit ObjectId; these are compared
    // by the library's own ids.
    if (a->isIndirect() || b->isIndirect()) return a->isIndirect() && b->isIndirect() && a->getObjGen() == b->getObjGen();
    // Tests whether both handles share one underlying object; two separate direct values with
    // equal contents are not the same.
    return a->isSameObjectAs(*b);
}

}  // namespace folioscope

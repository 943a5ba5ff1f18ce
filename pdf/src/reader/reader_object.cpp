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

// Runs a read on the handle, giving `fallback` when there is no handle or the
// library throws.
template <typename Result, typename Read>
Result read_or(const Object& object, Result fallback, Read read) {
    const QPDFObjectHandle* handle = ObjectHandle::unwrap(object);
    if (handle == nullptr) return fallback;
    try {
        return read(*const_cast<QPDFObjectHandle*>(handle));
    } catch (...) {
        return fallback;
    }
}

ObjectKind kind_of(qpdf_object_type_e type) {
    switch (type) {
        case ot_boolean: return ObjectKind::Boolean;
        case ot_integer: return ObjectKind::Integer;
        case ot_real: return ObjectKind::Real;
        case ot_name: return ObjectKind::Name;
        case ot_string: return ObjectKind::String;
        case ot_array: return ObjectKind::Array;
        case ot_dictionary: return ObjectKind::Dictionary;
        case ot_stream: return ObjectKind::Stream;
        default: return ObjectKind::Null;
    }
}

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
    return QPDFObjectHandle::newNull();
}

}  // namespace

Object detail::ObjectHandle::wrap(QPDFObjectHandle handle) {
    static_assert(sizeof(QPDFObjectHandle) <= Object::handle_size, "Object's storage is too small for the handle");
    static_assert(alignof(QPDFObjectHandle) <= Object::handle_align, "Object's storage is not aligned for the handle");
    static_assert(std::is_nothrow_move_constructible_v<QPDFObjectHandle>, "moving an Object must not throw");
    static_assert(std::is_nothrow_destructible_v<QPDFObjectHandle>, "destroying an Object must not throw");
    Object object;
    ::new (static_cast<void*>(object.storage_)) QPDFObjectHandle(std::move(handle));
    object.engaged_ = true;
    return object;
}

void Object::copy_from(const Object& other) {
    ::new (static_cast<void*>(storage_)) QPDFObjectHandle(*ObjectHandle::held(other));
    engaged_ = true;
}

void Object::move_from(Object& other) noexcept {
    ::new (static_cast<void*>(storage_)) QPDFObjectHandle(std::move(*ObjectHandle::held(other)));
    engaged_ = true;
    other.destroy();
}

void Object::destroy() noexcept {
    ObjectHandle::held(*this)->~QPDFObjectHandle();
    engaged_ = false;
}

ObjectKind Object::kind() const {
    return read_or(*this, ObjectKind::Null, [](QPDFObjectHandle& h) { return kind_of(h.getTypeCode()); });
}

bool Object::is_number() const {
    const ObjectKind k = kind();
    return k == ObjectKind::Integer || k == ObjectKind::Real;
}

std::optional<ObjectId> Object::reference_id() const {
    const QPDFObjectHandle* handle = ObjectHandle::unwrap(*this);
    if (handle == nullptr || !handle->isIndirect()) return std::nullopt;
    const QPDFObjGen og = handle->getObjGen();
    if (og.getObj() <= 0 || og.getGen() < 0 || og.getGen() > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    return ObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
}

std::optional<bool> Object::as_bool() const {
    return read_or(*this, std::optional<bool>{}, [](QPDFObjectHandle& h) -> std::optional<bool> {
        if (!h.isBool()) return std::nullopt;
        return h.getBoolValue();
    });
}

std::optional<std::int64_t> Object::as_integer() const {
    return read_or(*this, std::optional<std::int64_t>{}, [](QPDFObjectHandle& h) -> std::optional<std::int64_t> {
        if (!h.isInteger()) return std::nullopt;
        return static_cast<std::int64_t>(h.getIntValue());
    });
}

std::optional<double> Object::as_number() const {
    return read_or(*this, std::optional<double>{}, [](QPDFObjectHandle& h) -> std::optional<double> {
        if (!h.isNumber()) return std::nullopt;
        return h.getNumericValue();
    });
}

std::optional<std::string> Object::as_name() const {
    return read_or(*this, std::optional<std::string>{}, [](QPDFObjectHandle& h) -> std::optional<std::string> {
        if (!h.isName()) return std::nullopt;
        std::string name = h.getName();
        if (!name.empty() && name.front() == '/') name.erase(0, 1);
        return name;
    });
}

bool Object::is_name(std::string_view name) const {
    return read_or(*this, false, [&](QPDFObjectHandle& h) { return h.isNameAndEquals(slashed(name)); });
}

std::optional<std::string> Object::as_string() const {
    return read_or(*this, std::optional<std::string>{}, [](QPDFObjectHandle& h) -> std::optional<std::string> {
        if (!h.isString()) return std::nullopt;
        return h.getStringValue();
    });
}

std::size_t Object::size() const {
    return read_or(*this, std::size_t{0}, [](QPDFObjectHandle& h) -> std::size_t {
        if (!h.isArray()) return 0;
        const int n = h.getArrayNItems();
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    });
}

Object Object::at(std::size_t index) const {
    return read_or(*this, Object{}, [&](QPDFObjectHandle& h) {
        if (!h.isArray() || index >= static_cast<std::size_t>(std::numeric_limits<int>::max())) return Object{};
        const int i = static_cast<int>(index);
        if (i >= h.getArrayNItems()) return Object{};
        return ObjectHandle::wrap(h.getArrayItem(i));
    });
}

std::vector<Object> Object::items() const {
    return read_or(*this, std::vector<Object>{}, [](QPDFObjectHandle& h) {
        std::vector<Object> items;
        if (!h.isArray()) return items;
        // By index: the library's item iterators allocate their own state.
        const int count = h.getArrayNItems();
        items.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i) items.push_back(ObjectHandle::wrap(h.getArrayItem(i)));
        return items;
    });
}

Object Object::get(std::string_view key) const {
    return read_or(*this, Object{}, [&](QPDFObjectHandle& h) {
        // A dictionary is read through its own handle, without a copy.
        QPDFObjectHandle stream_dict;
        QPDFObjectHandle* dict = &h;
        if (!h.isDictionary()) {
            if (!h.isStream()) return Object{};
            stream_dict = h.getDict();
            dict = &stream_dict;
        }
        const std::string name = slashed(key);
        if (!dict->hasKey(name)) return Object{};
        return ObjectHandle::wrap(dict->getKey(name));
    });
}

bool Object::has(std::string_view key) const {
    return read_or(*this, false, [&](QPDFObjectHandle& h) {
        QPDFObjectHandle dict = dictionary_of(h);
        return dict.isDictionary() && dict.hasKey(slashed(key));
    });
}

// Dictionaries are walked over a copy of their map: it holds null values too
// (skipped here), but the library's key iterator would build the key set
// twice and resolve every value before the first is visited.
std::vector<std::pair<std::string, Object>> Object::entries() const {
    using Entries = std::vector<std::pair<std::string, Object>>;
    return read_or(*this, Entries{}, [](QPDFObjectHandle& h) {
        Entries entries;
        QPDFObjectHandle dict = dictionary_of(h);
        if (!dict.isDictionary()) return entries;
        for (auto& [key, value] : dict.getDictAsMap()) {
            if (value.isNull()) continue;
            entries.emplace_back(key.empty() ? key : key.substr(1), ObjectHandle::wrap(value));
        }
        return entries;
    });
}

void Object::visit_entries(const std::function<bool(const std::string& key, const Object& value)>& visit) const {
    read_or(*this, false, [&](QPDFObjectHandle& h) {
        QPDFObjectHandle dict = dictionary_of(h);
        if (!dict.isDictionary()) return false;
        for (auto& [key, value] : dict.getDictAsMap()) {
            if (value.isNull()) continue;
            if (!visit(key.empty() ? key : key.substr(1), ObjectHandle::wrap(value))) break;
        }
        return true;
    });
}

Object Object::stream_dict() const {
    return read_or(*this, Object{}, [](QPDFObjectHandle& h) {
        if (!h.isStream()) return Object{};
        return ObjectHandle::wrap(h.getDict());
    });
}

bool Object::same_object(const Object& other) const {
    const QPDFObjectHandle* a = ObjectHandle::unwrap(*this);
    const QPDFObjectHandle* b = ObjectHandle::unwrap(other);
    if (a == nullptr || b == nullptr) return a == b;
    if (a->isIndirect() || b->isIndirect()) return a->isIndirect() && b->isIndirect() && a->getObjGen() == b->getObjGen();
    return a->isSameObjectAs(*b);
}

}  // namespace folioscope

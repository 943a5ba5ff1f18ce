/*
 * Turns Python arguments into C++ values and C++ results back into Python objects. A converter
 * that fails leaves a Python exception set and returns a pending error; where that exception is a
 * TypeError, prefix_argument_error can rewrite it to name the argument. to_document and
 * to_batch_documents read a bytes object in place and keep it alive through HeldReferences, while
 * to_documents copies what it is given. The conversions use the Python C API, so the interpreter
 * lock must be held throughout.
 */
#include "binding/conversions.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace quorvane::py {

// The qualified name makes a class nested in another read as Outer.Inner. If it is missing, not a
// str or not encodable, tp_name is used and the error is cleared, so the caller can set its own
// exception.
std::string type_name(PyObject* object) {
    PyObject* name = PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__qualname__");
    if (name == nullptr || !PyUnicode_Check(name)) {
        Py_XDECREF(name);
        PyErr_Clear();
        return Py_TYPE(object)->tp_name;
    }
    const char* utf8 = PyUnicode_AsUTF8(name);
    // The characters belong to `name`, so they are copied before it is released.
    std::string result = utf8 != nullptr ? utf8 : Py_TYPE(object)->tp_name;
    if (utf8 == nullptr) PyErr_Clear();
    Py_DECREF(name);
    return result;
}

std::unexpected<CallError> cast_error(PyObject* given, const char* expected) {
    std::string message = "'" + type_name(given) + "' object cannot be cast as '" + expected + "'";
    PyErr_SetString(PyExc_TypeError, message.c_str());
    return pending_error();
}

// Needs an exception to be set already. A TypeError is replaced by a new one with the original as
// its cause: "'int' object cannot be cast as 'str'" becomes "argument 'format': 'int' object
// cannot be cast as 'str'". Other types, such as OverflowError, stay as they are.
std::unexpected<CallError> prefix_argument_error(const char* name) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) return pending_error();
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    // Fetching clears the error indicator and hands over owned references, so each path below must
    // release them or pass them on.
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
    PyObject* message = PyUnicode_FromFormat("argument '%s': %S", name, value);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    // The exception raised while formatting is now the one set, and the original is dropped.
    if (message == nullptr) {
        Py_XDECREF(value);
        return pending_error();
    }
    PyObject* prefixed = PyObject_CallOneArg(PyExc_TypeError, message);
    Py_DECREF(message);
    if (prefixed == nullptr) {
        Py_XDECREF(value);
        return pending_error();
    }
    PyException_SetCause(prefixed, value);  // steals `value`
    PyErr_SetObject(PyExc_TypeError, prefixed);
    Py_DECREF(prefixed);
    return pending_error();
}

namespace {

// numpy's boolean scalar type is named "numpy.bool" (numpy 2) or "numpy.bool_".
bool is_numpy_bool(PyObject* object) {
    // Going by the type's name means numpy need not be imported or linked here.
    const char* name = Py_TYPE(object)->tp_name;
    return std::strcmp(name, "numpy.bool") == 0 || std::strcmp(name, "numpy.bool_") == 0;
}

Converted<bool> numpy_bool_value(PyObject* object) {
    PyNumberMethods* number = Py_TYPE(object)->tp_as_number;
    if (number == nullptr || number->nb_bool == nullptr) {
        std::string message = "object of type '" + type_name(object) +
                              "' does not define a '__bool__' conversion";
        PyErr_SetString(PyExc_TypeError, message.c_str());
        return pending_error();
    }
    // The slot gives 1, 0 or -1; with -1 it has set an exception, which is passed on.
    int truth = number->nb_bool(object);
    if (truth < 0) return pending_error();
    return truth != 0;
}

// Only a pending error has a Python exception to rewrite, so successes and errors of another kind
// pass through unchanged.
template <class T>
Converted<T> with_prefix(const char* name, Converted<T> converted) {
    if (!converted && converted.error().kind == CallError::Kind::Pending) {
        return prefix_argument_error(name);
    }
    return converted;
}

Converted<ByteBuffer> copy_sequence_of_bytes(const char* name, PyObject* item);

// A sequence's reported length only sizes a first reservation: a length that
// lies (a __len__ of 10**15 over three items) must not reserve memory, so the
// reservation is capped and the vector grows past it as items arrive.
constexpr std::size_t kReserveDocuments = 1 << 16;
constexpr std::size_t kReserveBytes = 1 << 24;

// `length` must not be negative, since the cast would turn -1 into a huge number and the full cap
// would be reserved. With kReserveBytes, a reported 10**15 gives 16,777,216 and a reported 3 gives
// 3.
std::size_t trusted_reserve(Py_ssize_t length, std::size_t cap) {
    return std::min(static_cast<std::size_t>(length), cap);
}

// The items iterated differ from the length the sequence reported.
std::unexpected<CallError> length_mismatch_error(const char* name, Py_ssize_t reported, std::size_t given) {
    std::string message = std::string("argument '") + name + "': the sequence reported " +
                          std::to_string(reported) + " items but gave " + std::to_string(given);
    PyErr_SetString(PyExc_ValueError, message.c_str());
    return pending_error();
}

// A str also passes PySequence_Check and would iterate as one-character strs, so callers test for
// it before the general sequence check.
std::unexpected<CallError> str_as_list_error(const char* name) {
    std::string message = std::string("argument '") + name +
                          "': a str cannot be taken as a list of documents";
    PyErr_SetString(PyExc_TypeError, message.c_str());
    return pending_error();
}

// Always copies. A bytearray can be changed by other Python code once the lock is released, so a
// pointer into it could not be kept.
Converted<ByteBuffer> document_item(const char* name, PyObject* item) {
    if (PyBytes_Check(item)) {
        auto* data = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(item));
        return ByteBuffer(data, data + PyBytes_GET_SIZE(item));
    }
    if (PyByteArray_Check(item)) {
        auto* data = reinterpret_cast<const std::uint8_t*>(PyByteArray_AS_STRING(item));
        return ByteBuffer(data, data + PyByteArray_GET_SIZE(item));
    }
    if (PyUnicode_Check(item)) return str_as_list_error(name);
    if (!PySequence_Check(item)) {
        // The returned error is not needed: the call sets the TypeError that the next line
        // rewrites.
        cast_error(item, "Sequence");
        return prefix_argument_error(name);
    }
    return copy_sequence_of_bytes(name, item);
}

// A sequence whose items are integers from 0 to 255.
Converted<ByteBuffer> copy_sequence_of_bytes(const char* name, PyObject* item) {
    ByteBuffer bytes;
    Py_ssize_t length = PySequence_Size(item);
    // Items can still be iterated without a length. The error has to be cleared, or the check
    // after the loop would take it for an iteration failure.
    if (length < 0) PyErr_Clear();
    else bytes.reserve(trusted_reserve(length, kReserveBytes));
    PyObject* iterator = PyObject_GetIter(item);
    if (iterator == nullptr) return prefix_argument_error(name);
    while (PyObject* element = PyIter_Next(iterator)) {
        // bool is a subclass of int, so True is stored as 1. Other types are refused even if they
        // define __index__.
        if (!PyLong_Check(element)) {
            std::string message = std::string("argument '") + name + "': '" + type_name(element) +
                                  "' object cannot be interpreted as an integer";
            Py_DECREF(element);
            Py_DECREF(iterator);
            PyErr_SetString(PyExc_TypeError, message.c_str());
            return pending_error();
        }
        int overflow = 0;
        // An integer too large for a long sets `overflow` without raising, so 10**30, 256 and -1
        // all end in the same OverflowError below.
        long value = PyLong_AsLongAndOverflow(element, &overflow);
        Py_DECREF(element);
        if (overflow != 0 || value < 0 || value > 255) {
            Py_DECREF(iterator);
            PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
            return pending_error();
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    Py_DECREF(iterator);
    // PyIter_Next returns null both at the end and on failure; only the error indicator tells them
    // apart.
    if (PyErr_Occurred()) return prefix_argument_error(name);
    if (length >= 0 && static_cast<std::size_t>(length) != bytes.size())
        return length_mismatch_error(name, length, bytes.size());
    return bytes;
}

}  // namespace

// Truthiness is not used: 1, None and an empty list raise TypeError.
Converted<bool> bool_value(PyObject* object) {
    if (object == Py_True) return true;
    if (object == Py_False) return false;
    if (is_numpy_bool(object)) return numpy_bool_value(object);
    return cast_error(object, "bool");
}

// `object` must not be null. The explicit length keeps text with embedded null characters whole.
Converted<std::string> text_value(PyObject* object) {
    if (!PyUnicode_Check(object)) return cast_error(object, "str");
    Py_ssize_t length = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(object, &length);
    if (utf8 == nullptr) return pending_error();  // lone surrogates: UnicodeEncodeError
    return std::string(utf8, static_cast<std::size_t>(length));
}

// The result is built on a pointer into the bytes object, so `held` must outlive every use of it,
// including work done without the lock.
Converted<Bytes> to_document(const char* name, PyObject* object, HeldReferences& held) {
    if (!PyBytes_Check(object)) return with_prefix<Bytes>(name, cast_error(object, "bytes"));
    held.hold(object);
    auto* data = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(object));
    return Bytes(data, static_cast<std::size_t>(PyBytes_GET_SIZE(object)));
}

Converted<std::string> to_text(const char* name, PyObject* object) {
    return with_prefix(name, text_value(object));
}

// An argument left out arrives as null and counts the same as None.
Converted<std::optional<std::string>> to_optional_text(const char* name, PyObject* object) {
    if (object == nullptr || object == Py_None) return std::optional<std::string>{};
    auto text = to_text(name, object);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

// Only a missing argument takes the fallback; an explicit None reaches bool_value and raises
// TypeError.
Converted<bool> to_bool(const char* name, PyObject* object, bool fallback) {
    if (object == nullptr) return fallback;
    return with_prefix(name, bool_value(object));
}

// Accepts an object with __index__, so a float raises TypeError. A negative number raises
// OverflowError.
Converted<std::optional<std::uint64_t>> to_optional_count(const char* name, PyObject* object) {
    if (object == nullptr || object == Py_None) return std::optional<std::uint64_t>{};
    PyObject* index = PyNumber_Index(object);
    if (index == nullptr) return prefix_argument_error(name);
    unsigned long long value = PyLong_AsUnsignedLongLong(index);
    Py_DECREF(index);
    // The largest 64-bit value equals the error marker, so 2**64 - 1 is a valid count unless an
    // exception is also set.
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        return prefix_argument_error(name);  // OverflowError passes unchanged
    }
    return std::optional<std::uint64_t>(value);
}

// Length is counted in code points, so a single character outside ASCII passes, while "" and "ab"
// raise ValueError.
Converted<char32_t> to_character(const char* name, PyObject* object, char32_t fallback) {
    if (object == nullptr) return fallback;
    if (!PyUnicode_Check(object)) return with_prefix<char32_t>(name, cast_error(object, "str"));
    if (PyUnicode_GET_LENGTH(object) != 1) {
        PyErr_SetString(PyExc_ValueError, "expected a string of length 1");
        return pending_error();
    }
    return static_cast<char32_t>(PyUnicode_READ_CHAR(object, 0));
}

namespace {

// Every item of the sequence `object` through `convert_item` (which raises
// and returns an error for an item it does not take), in order.
template <class Document, class ConvertItem>
Converted<std::vector<Document>> collect_documents(const char* name, PyObject* object, ConvertItem convert_item) {
    if (PyUnicode_Check(object)) return str_as_list_error(name);
    if (!PySequence_Check(object)) {
        return with_prefix<std::vector<Document>>(name, cast_error(object, "Sequence"));
    }
    std::vector<Document> documents;
    Py_ssize_t length = PySequence_Size(object);
    if (length < 0) PyErr_Clear();  // the length only reserves room
    else documents.reserve(trusted_reserve(length, kReserveDocuments));
    PyObject* iterator = PyObject_GetIter(object);
    if (iterator == nullptr) return prefix_argument_error(name);
    while (PyObject* item = PyIter_Next(iterator)) {
        auto document = convert_item(item);
        // The iterator's reference goes as soon as the item is converted, so a converter that
        // keeps a pointer into the item must hold it first.
        Py_DECREF(item);
        if (!document) {
            Py_DECREF(iterator);
            return std::unexpected(document.error());
        }
        documents.push_back(std::move(*document));
    }
    Py_DECREF(iterator);
    if (PyErr_Occurred()) return prefix_argument_error(name);
    // Catches a sequence that reports 5 items but yields 3. The check is skipped when no length
    // was available.
    if (length >= 0 && static_cast<std::size_t>(length) != documents.size())
        return length_mismatch_error(name, length, documents.size());
    return documents;
}

}  // namespace

Converted<std::vector<ByteBuffer>> to_documents(const char* name, PyObject* object) {
    return collect_documents<ByteBuffer>(name, object, [&](PyObject* item) { return document_item(name, item); });
}

// bytes items are held and read in place, which avoids copying large documents; other items are
// copied by document_item. `held` must therefore outlive the returned vector.
Converted<std::vector<convert::BatchDocument>> to_batch_documents(const char* name, PyObject* object,
                                                                  HeldReferences& held) {
    auto batch_item = [&](PyObject* item) -> Converted<convert::BatchDocument> {
        if (PyBytes_Check(item)) {
            held.hold(item);
            auto* data = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(item));
            return convert::BatchDocument(Bytes(data, static_cast<std::size_t>(PyBytes_GET_SIZE(item))));
        }
        auto copy = document_item(name, item);
        if (!copy) return std::unexpected(copy.error());
        return convert::BatchDocument(std::move(*copy));
    };
    return collect_documents<convert::BatchDocument>(name, object, batch_item);
}

// Invalid UTF-8 becomes replacement characters instead of raising. The caller receives a new
// reference.
BodyResult to_python_text(const std::string& text) {
    PyObject* result = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (result == nullptr) return pending_error();
    return result;
}

BodyResult to_python_bytes(const ByteBuffer& bytes) {
    PyObject* result = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<Py_ssize_t>(bytes.size()));
    if (result == nullptr) return pending_error();
    return result;
}

namespace {
// `convert` must return a new reference, because PyList_SET_ITEM takes it over without adding one.
template <class Item, class Convert>
BodyResult to_python_list(const std::vector<Item>& items, Convert convert) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(items.size()));
    if (list == nullptr) return pending_error();
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto element = convert(items[i]);
        if (!element) {
            // Releasing the list also releases the elements already placed; slots not yet filled
            // are null and are skipped.
            Py_DECREF(list);
            return element;
        }
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), *element);
    }
    return list;
}
}  // namespace

BodyResult to_python_text_list(const std::vector<std::string>& texts) {
    return to_python_list(texts, to_python_text);
}

BodyResult to_python_bytes_list(const std::vector<ByteBuffer>& buffers) {
    return to_python_list(buffers, to_python_bytes);
}

}  // namespace quorvane::py

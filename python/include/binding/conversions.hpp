#pragma once
// Conversion of Python arguments into owned values. Each `to_*` function
// converts the argument of one parameter: a TypeError it meets is raised again
// as "argument '{name}': {message}" with the first error as its cause; other
// errors pass unchanged. The `*_value` forms raise without the prefix (the
// render settings use them).
#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "binding/call_error.hpp"
#include "binding/held_references.hpp"
#include "convert/markdown_batch.hpp"

namespace quorvane::py {

using ByteBuffer = std::vector<std::uint8_t>;

// The qualified name of an object's type ("bytearray", "NoneType", ...).
std::string type_name(PyObject* object);

// "'{given}' object cannot be cast as '{expected}'", raised as TypeError.
std::unexpected<CallError> cast_error(PyObject* given, const char* expected);

// Re-raises a pending TypeError as a new TypeError carrying the argument
// prefix, with the original as its cause. Other pending errors stay as they are.
std::unexpected<CallError> prefix_argument_error(const char* name);

Converted<bool> bool_value(PyObject* object);
Converted<std::string> text_value(PyObject* object);

// `content`: a bytes object (or an instance of a subclass), read in place:
// a bytes object never changes, and `held` keeps a reference to it for the
// call, so its bytes stay valid while the interpreter lock is released.
Converted<Bytes> to_document(const char* name, PyObject* object, HeldReferences& held);
// `format`, `patch_json`, `markdown`: a str, as UTF-8.
Converted<std::string> to_text(const char* name, PyObject* object);
// An optional text: absent or None gives none.
Converted<std::optional<std::string>> to_optional_text(const char* name, PyObject* object);
// Exactly True or False (numpy booleans through their __bool__); absent gives `fallback`.
Converted<bool> to_bool(const char* name, PyObject* object, bool fallback);
// `workers`: absent or None gives none; otherwise a non-negative integer.
Converted<std::optional<std::uint64_t>> to_optional_count(const char* name, PyObject* object);
// `delimiter`: a str of exactly one code point; absent gives `fallback`.
Converted<char32_t> to_character(const char* name, PyObject* object, char32_t fallback);
// `contents`: a sequence of documents (bytes, bytearray or sequences of 0..255).
Converted<std::vector<ByteBuffer>> to_documents(const char* name, PyObject* object);
// The same for the Markdown batch, without copying bytes objects: a bytes
// object never changes, so its bytes are read in place while `held` keeps a
// reference to it. Other documents are copied.
Converted<std::vector<convert::BatchDocument>> to_batch_documents(const char* name, PyObject* object,
                                                                  HeldReferences& held);

// Result objects, built with the lock held.
BodyResult to_python_text(const std::string& text);
BodyResult to_python_bytes(const ByteBuffer& bytes);
BodyResult to_python_text_list(const std::vector<std::string>& texts);
BodyResult to_python_bytes_list(const std::vector<ByteBuffer>& buffers);

}  // namespace quorvane::py

#pragma once
// What a module function body hands back when it does not return a result:
// either a Python exception that is already set, or the text of a library
// error that becomes a ValueError once the interpreter lock is held again.
#include <Python.h>

#include <expected>
#include <string>

namespace quorvane::py {

struct CallError {
    enum class Kind { Pending, Value };
    Kind kind = Kind::Pending;
    std::string text;
};

// A body's outcome: a new reference to the result, or the error to raise.
using BodyResult = std::expected<PyObject*, CallError>;

template <class T>
using Converted = std::expected<T, CallError>;

// The Python exception is already set; the caller only passes it on.
inline std::unexpected<CallError> pending_error() {
    return std::unexpected(CallError{CallError::Kind::Pending, {}});
}

// Every library error reaches Python as a ValueError whose single argument is
// the error's display text, unchanged.
inline std::unexpected<CallError> library_error_to_value_error(std::string text) {
    return std::unexpected(CallError{CallError::Kind::Value, std::move(text)});
}

// Sets the exception described by `error` (with the lock held) and returns null.
PyObject* raise_call_error(const CallError& error);

}  // namespace quorvane::py

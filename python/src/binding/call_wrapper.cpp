#include "binding/call_wrapper.hpp"

#include <exception>
#include <new>
#include <stdexcept>

#include "binding/interpreter_lock.hpp"

namespace quorvane::py {

namespace {

constexpr const char* kGenericFailureText = "internal failure in _quorvane";

void raise_internal_failure(const char* text) {
    PyObject* type = internal_failure_type();
    if (type == nullptr) return;  // creating the type failed; its error is set
    PyErr_SetString(type, text != nullptr && *text != '\0' ? text : kGenericFailureText);
}

template <class Bind>
PyObject* guarded_call(Body body, Bind bind) {
    LockCountHold hold;
    try {
        auto bound = bind();
        if (!bound) return raise_call_error(bound.error());
        BodyResult result = body(*bound);
        if (!result) return raise_call_error(result.error());
        return *result;
    } catch (const std::bad_alloc&) {
        // Memory ran out (the bounds keep hostile input from getting here, a
        // small machine may not): the ordinary Python error, which callers
        // catch with `except Exception`.
        PyErr_NoMemory();
    } catch (const std::length_error&) {
        PyErr_NoMemory();  // a size past what a container can hold
    } catch (const std::exception& failure) {
        raise_internal_failure(failure.what());
    } catch (...) {
        raise_internal_failure(nullptr);
    }
    return nullptr;
}

}  // namespace

PyObject* raise_call_error(const CallError& error) {
    if (error.kind == CallError::Kind::Value) {
        PyObject* message = PyUnicode_DecodeUTF8(error.text.data(),
                                                 static_cast<Py_ssize_t>(error.text.size()), "replace");
        if (message != nullptr) {
            PyErr_SetObject(PyExc_ValueError, message);
            Py_DECREF(message);
        }
    } else if (!PyErr_Occurred()) {
        PyErr_SetString(PyExc_SystemError, "error return without exception set");
    }
    return nullptr;
}

PyObject* internal_failure_type() {
    // Created with the interpreter lock held, so no other thread races here.
    static PyObject* type = nullptr;
    if (type == nullptr) {
        type = PyErr_NewExceptionWithDoc("_quorvane.InternalFailure",
                                         "An unexpected internal failure inside _quorvane.",
                                         PyExc_BaseException, nullptr);
    }
    return type;
}

PyObject* call_fastcall(const FunctionSpec& spec, Body body, PyObject* const* args,
                        Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call(body, [&] { return bind_fastcall(spec, args, nargs, kwnames); });
}

PyObject* call_tuple_and_dict(const FunctionSpec& spec, Body body, PyObject* args,
                              PyObject* kwargs) {
    return guarded_call(body, [&] { return bind_tuple_and_dict(spec, args, kwargs); });
}

}  // namespace quorvane::py

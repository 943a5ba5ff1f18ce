#pragma once
// The one path through which the interpreter calls every module function:
// bind the arguments, run the body under a guard for internal failures, and
// turn the outcome into a result or a raised exception.
#include <Python.h>

#include "binding/arguments.hpp"
#include "binding/call_error.hpp"

namespace quorvane::py {

using Body = BodyResult (*)(const BoundArguments&);

PyObject* call_fastcall(const FunctionSpec& spec, Body body, PyObject* const* args,
                        Py_ssize_t nargs, PyObject* kwnames);
PyObject* call_tuple_and_dict(const FunctionSpec& spec, Body body, PyObject* args,
                              PyObject* kwargs);

// The exception type for internal failures (a C++ exception escaping a body).
// It derives from BaseException, so `except Exception` does not catch it.
// Created once, on first use.
PyObject* internal_failure_type();

}  // namespace quorvane::py

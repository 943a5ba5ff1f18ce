#pragma once
// Binding a call's positional and keyword arguments to a function's parameters,
// with the call-shape TypeErrors the interpreter's own functions give.
#include <Python.h>

#include <array>
#include <cstddef>

#include "binding/call_error.hpp"

namespace quorvane::py {

inline constexpr std::size_t kMaxParameters = 4;

// Every parameter may be given by position or by keyword; the first
// `required` ones have no default.
struct FunctionSpec {
    const char* name;
    std::array<const char*, kMaxParameters> parameters;
    std::size_t parameter_count;
    std::size_t required;
    bool collects_extra_keywords;  // `**render_settings`
};

// The arguments of one call: a borrowed object per parameter (null when not
// given) and, for functions with `**render_settings`, the dictionary of the
// keywords that matched no parameter (null when there were none).
class BoundArguments {
public:
    BoundArguments() = default;
    BoundArguments(BoundArguments&& other) noexcept;
    BoundArguments& operator=(BoundArguments&&) = delete;
    BoundArguments(const BoundArguments&) = delete;
    ~BoundArguments();

    // The argument of parameter `index`, or null when it was not given.
    PyObject* get(std::size_t index) const { return values_[index]; }
    PyObject* extra_keywords() const { return extra_; }

private:
    friend class ArgumentBinder;
    std::array<PyObject*, kMaxParameters> values_{};
    PyObject* extra_ = nullptr;  // owned
};

// METH_FASTCALL | METH_KEYWORDS calling convention.
Converted<BoundArguments> bind_fastcall(const FunctionSpec& spec, PyObject* const* args,
                                        Py_ssize_t nargs, PyObject* kwnames);

// METH_VARARGS | METH_KEYWORDS calling convention.
Converted<BoundArguments> bind_tuple_and_dict(const FunctionSpec& spec, PyObject* args,
                                              PyObject* kwargs);

}  // namespace quorvane::py

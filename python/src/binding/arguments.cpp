/*
 * Matches the arguments of a Python call to the parameters of a FunctionSpec, for both calling
 * conventions. Each entry point drives one ArgumentBinder in the same order: positional arguments,
 * then keywords one at a time, then the check for missing ones. That order lets a keyword notice a
 * slot already filled by position. Failures set a Python exception and return a pending error, so
 * all of this runs with the interpreter lock held.
 */
#include "binding/arguments.hpp"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::py {

// The source must give up its dictionary, or both destructors would release the same reference.
// The parameter values are borrowed and can simply be copied.
BoundArguments::BoundArguments(BoundArguments&& other) noexcept
    : values_(other.values_), extra_(std::exchange(other.extra_, nullptr)) {}

BoundArguments::~BoundArguments() { Py_XDECREF(extra_); }

namespace {

std::string function_label(const FunctionSpec& spec) { return std::string(spec.name) + "()"; }

std::unexpected<CallError> type_error(const std::string& message) {
    PyErr_SetString(PyExc_TypeError, message.c_str());
    return pending_error();
}

std::unexpected<CallError> too_many_positional(const FunctionSpec& spec, Py_ssize_t given) {
    std::string message = function_label(spec) + " takes ";
    // With 1 required of 3 parameters and 4 given, the text reads "takes from 1 to 3 positional
    // arguments but 4 were given".
    if (spec.required == spec.parameter_count) {
        message += std::to_string(spec.parameter_count);
    } else {
        message += "from " + std::to_string(spec.required) + " to " +
                   std::to_string(spec.parameter_count);
    }
    message += " positional arguments but " + std::to_string(given) +
               (given == 1 ? " was given" : " were given");
    return type_error(message);
}

std::unexpected<CallError> missing_required(const FunctionSpec& spec,
                                            const std::vector<const char*>& missing) {
    std::string message = function_label(spec) + " missing " + std::to_string(missing.size()) +
                          " required positional " +
                          (missing.size() == 1 ? "argument" : "arguments") + ": ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        // Two names give "'a' and 'b'"; three give "'a', 'b', and 'c'".
        if (i > 0) message += (i + 1 == missing.size()) ? (missing.size() == 2 ? " and " : ", and ") : ", ";
        message += "'" + std::string(missing[i]) + "'";
    }
    return type_error(message);
}

// Index of the parameter named `name`, or -1.
int parameter_index(const FunctionSpec& spec, PyObject* name) {
    Py_ssize_t length = 0;
    const char* text = PyUnicode_AsUTF8AndSize(name, &length);
    if (text == nullptr) {
        // A name that cannot be encoded as UTF-8 matches no parameter. The error is cleared so
        // that it can be handled like any other unknown keyword.
        PyErr_Clear();
        return -1;
    }
    for (std::size_t i = 0; i < spec.parameter_count; ++i) {
        // Comparing lengths first keeps a name with an embedded null character from matching a
        // parameter that equals only its beginning.
        if (std::strlen(spec.parameters[i]) == static_cast<std::size_t>(length) &&
            std::memcmp(spec.parameters[i], text, static_cast<std::size_t>(length)) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string keyword_text(PyObject* name) {
    PyObject* text = PyObject_Str(name);
    if (text == nullptr) {
        PyErr_Clear();
        return "?";
    }
    const char* utf8 = PyUnicode_AsUTF8(text);
    // The UTF-8 buffer belongs to `text`, so it is copied before that reference is dropped.
    std::string result = utf8 != nullptr ? utf8 : "?";
    if (utf8 == nullptr) PyErr_Clear();
    Py_DECREF(text);
    return result;
}

}  // namespace

// Fills a BoundArguments step by step; shared by both calling conventions.
class ArgumentBinder {
public:
    explicit ArgumentBinder(const FunctionSpec& spec) : spec_(spec) {}

    Converted<void> positional(PyObject* const* args, Py_ssize_t count) {
        // This check comes before the writes below and keeps them inside the array, provided the
        // spec's parameter count is at most kMaxParameters.
        if (static_cast<std::size_t>(count) > spec_.parameter_count) {
            return too_many_positional(spec_, count);
        }
        // No reference is taken, so the caller's arguments must outlive the use of the bound
        // result.
        for (Py_ssize_t i = 0; i < count; ++i) bound_.values_[static_cast<std::size_t>(i)] = args[i];
        return {};
    }

    Converted<void> keyword(PyObject* name, PyObject* value) {
        int index = parameter_index(spec_, name);
        if (index >= 0) {
            if (bound_.values_[static_cast<std::size_t>(index)] != nullptr) {
                return type_error(function_label(spec_) + " got multiple values for argument '" +
                                  spec_.parameters[static_cast<std::size_t>(index)] + "'");
            }
            bound_.values_[static_cast<std::size_t>(index)] = value;
            return {};
        }
        if (!spec_.collects_extra_keywords) {
            return type_error(function_label(spec_) + " got an unexpected keyword argument '" +
                              keyword_text(name) + "'");
        }
        // The dictionary is created at the first unmatched keyword, which is why null means there
        // were none.
        if (bound_.extra_ == nullptr) {
            bound_.extra_ = PyDict_New();
            if (bound_.extra_ == nullptr) return pending_error();
        }
        // The dictionary takes its own references to name and value, unlike the parameter slots.
        if (PyDict_SetItem(bound_.extra_, name, value) < 0) return pending_error();
        return {};
    }

    Converted<BoundArguments> finish() {
        std::vector<const char*> missing;
        for (std::size_t i = 0; i < spec_.required; ++i) {
            if (bound_.values_[i] == nullptr) missing.push_back(spec_.parameters[i]);
        }
        if (!missing.empty()) return missing_required(spec_, missing);
        // Moves the result out, so a binder serves one call only.
        return std::move(bound_);
    }

private:
    const FunctionSpec& spec_;
    BoundArguments bound_;
};

Converted<BoundArguments> bind_fastcall(const FunctionSpec& spec, PyObject* const* args,
                                        Py_ssize_t nargs, PyObject* kwnames) {
    ArgumentBinder binder(spec);
    // The macro strips the flag bit that a vectorcall argument count may carry.
    Py_ssize_t positional = PyVectorcall_NARGS(nargs);
    if (auto ok = binder.positional(args, positional); !ok) return std::unexpected(ok.error());
    Py_ssize_t keyword_count = kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t i = 0; i < keyword_count; ++i) {
        // Keyword values follow the positional ones in the same array: with 2 positional
        // arguments, the first keyword's value is args[2].
        auto ok = binder.keyword(PyTuple_GET_ITEM(kwnames, i), args[positional + i]);
        if (!ok) return std::unexpected(ok.error());
    }
    return binder.finish();
}

Converted<BoundArguments> bind_tuple_and_dict(const FunctionSpec& spec, PyObject* args,
                                              PyObject* kwargs) {
    ArgumentBinder binder(spec);
    // The unchecked macros require `args` to be a real tuple, as this calling convention supplies.
    auto ok = binder.positional(PySequence_Fast_ITEMS(args), PyTuple_GET_SIZE(args));
    if (!ok) return std::unexpected(ok.error());
    if (kwargs != nullptr) {
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        Py_ssize_t position = 0;
        // PyDict_Next needs `kwargs` unchanged during the loop; extra keywords go into a separate
        // dictionary.
        while (PyDict_Next(kwargs, &position, &key, &value)) {
            if (auto bound = binder.keyword(key, value); !bound) return std::unexpected(bound.error());
        }
    }
    return binder.finish();
}

}  // namespace quorvane::py

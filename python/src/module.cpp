// The module `_quorvane`: initialisation, the registration of its 24
// functions (in the order of `__all__`) and their C entries.
#include <Python.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

#include "binding/call_wrapper.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"

namespace quorvane::py {
namespace {

// Decides in method_def which C entry is instantiated and which METH flags go with it.
enum class Convention { FastCall, TupleAndDict };

// One row of the function table. Everything the interpreter and the call wrapper need to know
// about a function is derived from it at compile time.
struct FunctionDef {
    // The parameter names stand in the order in which the body reads them through args.get, so
    // reordering them here without changing the body would swap its arguments.
    FunctionSpec spec;
    // CPython splits a docstring of this shape into __text_signature__ and __doc__. The name
    // before the parenthesis must equal the function's name, or the signature is not recognised
    // and stays in the docstring.
    const char* doc;  // text signature, then "\n--\n\n"
    Convention convention;
    Body body;
};

constexpr FunctionSpec one(const char* name, const char* a) { return {name, {a}, 1, 1, false}; }
// The required count makes the trailing parameter optional or not: extract_ir_json passes 1, so
// format may be left out, while create_document_from_markdown passes 2 and needs both.
constexpr FunctionSpec two(const char* name, const char* a, const char* b, std::size_t required) {
    return {name, {a, b}, 2, required, false};
}
// The six batch patchers share these names; the required count of 2 leaves workers optional. The
// batch body reads them as arguments 0, 1 and 2.
constexpr FunctionSpec batch(const char* name) {
    return {name, {"contents", "patch_json", "workers"}, 3, 2, false};
}

constexpr std::array kFunctions{
    FunctionDef{one("detect_format", "content"), "detect_format(content)\n--\n\n",
                Convention::FastCall, detect_format_body},
    FunctionDef{one("inspect_pdf_json", "content"), "inspect_pdf_json(content)\n--\n\n",
                Convention::FastCall, inspect_pdf_json_body},
    FunctionDef{one("inspect_pdf_fonts_json", "content"), "inspect_pdf_fonts_json(content)\n--\n\n",
                Convention::FastCall, inspect_pdf_fonts_json_body},
    FunctionDef{two("extract_ir_json", "content", "format", 1),
                "extract_ir_json(content, format=None)\n--\n\n", Convention::FastCall,
                extract_ir_json_body},
    FunctionDef{two("docling_from_bytes", "content", "format", 1),
                "docling_from_bytes(content, format=None)\n--\n\n", Convention::FastCall,
                docling_from_bytes_body},
    FunctionDef{two("create_document_from_markdown", "markdown", "format", 2),
                "create_document_from_markdown(markdown, format)\n--\n\n", Convention::FastCall,
                create_document_from_markdown_body},
    FunctionDef{two("apply_ooxml_patch_json", "content", "patch_json", 2),
                "apply_ooxml_patch_json(content, patch_json)\n--\n\n", Convention::FastCall,
                apply_ooxml_patch_json_body},
    FunctionDef{two("_patch_docx_json", "content", "patch_json", 2),
                "_patch_docx_json(content, patch_json)\n--\n\n", Convention::FastCall,
                patch_docx_json_body},
    FunctionDef{two("_patch_pptx_json", "content", "patch_json", 2),
                "_patch_pptx_json(content, patch_json)\n--\n\n", Convention::FastCall,
                patch_pptx_json_body},
    FunctionDef{two("_patch_xlsx_json", "content", "patch_json", 2),
                "_patch_xlsx_json(content, patch_json)\n--\n\n", Convention::FastCall,
                patch_xlsx_json_body},
    FunctionDef{two("_patch_docx_json_with_report", "content", "patch_json", 2),
                "_patch_docx_json_with_report(content, patch_json)\n--\n\n", Convention::FastCall,
                patch_docx_json_with_report_body},
    FunctionDef{two("_patch_pptx_json_with_report", "content", "patch_json", 2),
                "_patch_pptx_json_with_report(content, patch_json)\n--\n\n", Convention::FastCall,
                patch_pptx_json_with_report_body},
    FunctionDef{two("_patch_xlsx_json_with_report", "content", "patch_json", 2),
                "_patch_xlsx_json_with_report(content, patch_json)\n--\n\n", Convention::FastCall,
                patch_xlsx_json_with_report_body},
    FunctionDef{batch("_patch_docx_batch_json"),
                "_patch_docx_batch_json(contents, patch_json, workers=None)\n--\n\n",
                Convention::FastCall, patch_docx_batch_json_body},
    FunctionDef{batch("_patch_pptx_batch_json"),
                "_patch_pptx_batch_json(contents, patch_json, workers=None)\n--\n\n",
                Convention::FastCall, patch_pptx_batch_json_body},
    FunctionDef{batch("_patch_xlsx_batch_json"),
                "_patch_xlsx_batch_json(contents, patch_json, workers=None)\n--\n\n",
                Convention::FastCall, patch_xlsx_batch_json_body},
    FunctionDef{batch("_patch_docx_batch_json_with_report"),
                "_patch_docx_batch_json_with_report(contents, patch_json, workers=None)\n--\n\n",
                Convention::FastCall, patch_docx_batch_json_with_report_body},
    FunctionDef{batch("_patch_pptx_batch_json_with_report"),
                "_patch_pptx_batch_json_with_report(contents, patch_json, workers=None)\n--\n\n",
                Convention::FastCall, patch_pptx_batch_json_with_report_body},
    FunctionDef{batch("_patch_xlsx_batch_json_with_report"),
                "_patch_xlsx_batch_json_with_report(contents, patch_json, workers=None)\n--\n\n",
                Convention::FastCall, patch_xlsx_batch_json_with_report_body},
    FunctionDef{FunctionSpec{"markdown_from_bytes", {"content", "format"}, 2, 1, true},
                "markdown_from_bytes(content, format=None, **render_settings)\n--\n\n",
                Convention::TupleAndDict, markdown_from_bytes_body},
    FunctionDef{FunctionSpec{"markdown_from_bytes_batch", {"contents", "format", "workers"}, 3, 1, true},
                "markdown_from_bytes_batch(contents, format=None, workers=None, **render_settings)\n--\n\n",
                Convention::TupleAndDict, markdown_from_bytes_batch_body},
    FunctionDef{one("extract_sheet_names", "content"), "extract_sheet_names(content)\n--\n\n",
                Convention::FastCall, extract_sheet_names_body},
    FunctionDef{FunctionSpec{"extract_tables_ir_json",
                             {"content", "style_aware_values", "streaming_rows", "include_document_properties"},
                             4, 1, false},
                "extract_tables_ir_json(content, style_aware_values=False, streaming_rows=False, "
                "include_document_properties=False)\n--\n\n",
                Convention::FastCall, extract_tables_ir_json_body},
    FunctionDef{FunctionSpec{"extract_csv_tables_ir_json", {"content", "delimiter", "include_document_properties"},
                             3, 1, false},
                "extract_csv_tables_ir_json(content, delimiter=',', include_document_properties=False)\n--\n\n",
                Convention::FastCall, extract_csv_tables_ir_json_body},
};

// The C entries: one instantiation per function, each handing its raw
// arguments and its body to the call wrapper.
template <std::size_t I>
PyObject* fastcall_entry(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // With this convention the keyword values follow the nargs positional ones in args, and
    // kwnames holds their names or is null when there are none. The module object passed as the
    // first parameter is not used.
    return call_fastcall(kFunctions[I].spec, kFunctions[I].body, args, nargs, kwnames);
}

// Receives the positional arguments as a tuple and the keywords as a dict, which is null when the
// call has none.
template <std::size_t I>
PyObject* tuple_and_dict_entry(PyObject*, PyObject* args, PyObject* kwargs) {
    return call_tuple_and_dict(kFunctions[I].spec, kFunctions[I].body, args, kwargs);
}

// The index is a template parameter because PyMethodDef has no room for user data: a separate
// function address per row is what tells an entry which spec and body to use.
template <std::size_t I>
constexpr PyMethodDef method_def() {
    constexpr const FunctionDef& def = kFunctions[I];
    // Must be if constexpr, so that only the entry of the row's own convention is instantiated.
    if constexpr (def.convention == Convention::FastCall) {
        // The casts erase the entry's real signature, so the compiler no longer checks it. The
        // flags alone tell CPython how to call the pointer, and they have to agree with the entry
        // chosen in this branch.
        return {def.spec.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastcall_entry<I>)),
                METH_FASTCALL | METH_KEYWORDS, def.doc};
    } else {
        return {def.spec.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&tuple_and_dict_entry<I>)),
                METH_VARARGS | METH_KEYWORDS, def.doc};
    }
}

// Expands to one method_def per index, in table order. The array has no null terminator, so it can
// be walked by its size but must not be handed to CPython as an m_methods table.
template <std::size_t... I>
std::array<PyMethodDef, sizeof...(I)> make_method_defs(std::index_sequence<I...>) {
    return {method_def<I>()...};
}

// The definitions must outlive the function objects: static storage.
std::array<PyMethodDef, kFunctions.size()> method_defs =
    make_method_defs(std::make_index_sequence<kFunctions.size()>{});

// The method table is left null because register_functions adds the functions itself. The slots
// are null too, as PyModule_Create requires for single-phase initialisation.
PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "_quorvane", "", 0, nullptr,
                          nullptr, nullptr, nullptr, nullptr};

// The module's `__all__`, created when missing.
PyObject* all_list(PyObject* module) {
    // Returns a new reference that the caller must release, or null with a Python exception set.
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    if (all == nullptr) {
        // Only a missing attribute leads to a new list; any other failure of the lookup is passed
        // on.
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return nullptr;
        PyErr_Clear();
        all = PyList_New(0);
        // Setting the attribute takes its own reference, so the one from PyList_New remains for
        // the caller.
        if (all == nullptr || PyObject_SetAttrString(module, "__all__", all) < 0) {
            Py_XDECREF(all);
            return nullptr;
        }
    }
    if (!PyList_Check(all)) {
        Py_DECREF(all);
        PyErr_SetString(PyExc_TypeError, "__all__ of _quorvane is not a list");
        return nullptr;
    }
    return all;
}

// Binds one function to the module and lists its name in __all__. Returns false with a Python
// exception set. The references taken here are released on every path, since the module and the
// list hold their own.
bool add_function(PyObject* module, PyMethodDef& def) {
    PyObject* module_name = PyModule_GetNameObject(module);
    if (module_name == nullptr) return false;
    // The function object keeps the address of def instead of a copy, and it keeps the module as
    // the self argument of its calls.
    PyObject* function = PyCMethod_New(&def, module, module_name, nullptr);
    Py_DECREF(module_name);
    if (function == nullptr) return false;
    // The name is read back from the function object, so the module attribute and the __all__
    // entry use the same string.
    PyObject* name = PyObject_GetAttrString(function, "__name__");
    bool ok = name != nullptr && PyUnicode_Check(name);
    if (name != nullptr && !ok) PyErr_SetString(PyExc_TypeError, "function __name__ is not a str");
    PyObject* all = ok ? all_list(module) : nullptr;
    ok = all != nullptr;
    // The exception set here replaces the one raised by the failed append.
    if (ok && PyList_Append(all, name) < 0) {
        PyErr_SetString(internal_failure_type(), "could not append __name__ to __all__");
        ok = false;
    }
    // Runs last and only if all earlier steps succeeded. A name may already be in __all__ when
    // this fails, but initialise then drops the whole module.
    ok = ok && PyObject_SetAttr(module, name, function) == 0;
    Py_XDECREF(all);
    Py_XDECREF(name);
    Py_DECREF(function);
    return ok;
}

// Stops at the first failure and leaves its exception in place for the importer.
bool register_functions(PyObject* module) {
    for (PyMethodDef& def : method_defs) {
        if (!add_function(module, def)) return false;
    }
    return true;
}

// Holds -1 until the first import claims the process for its interpreter. It is never reset, even
// if creating the module fails afterwards.
std::atomic<std::int64_t> first_interpreter{-1};
// Owns one reference. It is set only after every function has been registered, so a failed import
// leaves it null and the next attempt starts again.
PyObject* cached_module = nullptr;  // kept for the life of the process

PyObject* initialise() {
    std::int64_t current = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (current == -1) {
        // A null return from an init function needs an exception, so one is supplied when the
        // failed lookup set none.
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
        }
        return nullptr;
    }
    std::int64_t expected = -1;
    // On failure the exchange writes the stored id into expected. With interpreter 0 first, -1
    // becomes 0; a repeated import there fails the exchange but finds expected equal to 0 and goes
    // on; interpreter 1 finds 0 as well, which differs from its own id, and gets the ImportError.
    if (!first_interpreter.compare_exchange_strong(expected, current) && expected != current) {
        PyErr_SetString(PyExc_ImportError,
                        "_quorvane cannot be imported into more than one interpreter per process");
        return nullptr;
    }
    // Creation runs with the interpreter lock held throughout, so the lock
    // itself guards this one-time step.
    if (cached_module == nullptr) {
        PyObject* module = PyModule_Create(&module_def);
        if (module == nullptr) return nullptr;
        if (!register_functions(module)) {
            Py_DECREF(module);
            return nullptr;
        }
        cached_module = module;
    }
    // The importer receives its own reference, so releasing it cannot free the cached module.
    Py_INCREF(cached_module);
    return cached_module;
}

}  // namespace
}  // namespace quorvane::py

PyMODINIT_FUNC PyInit__quorvane() {
    // Constructed before initialise and destroyed after it returns, so the hold spans the whole
    // creation of the module.
    quorvane::py::LockCountHold hold;
    return quorvane::py::initialise();
}

// Drives the binding layer inside an embedded interpreter: what happens when a
// body fails in each of the ways a body can fail.
#include <Python.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "binding/call_wrapper.hpp"
#include "binding/interpreter_lock.hpp"

namespace quorvane::py {
namespace {

// One required parameter, which matches the single argument that call passes.
constexpr FunctionSpec kSpec{"probe", {"content"}, 1, 1, false};

BodyResult throwing_body(const BoundArguments&) { throw std::runtime_error("invariant broken"); }
// An int is not a std::exception, so the wrapper has no what() to take a message from.
BodyResult silent_throwing_body(const BoundArguments&) { throw 42; }
BodyResult value_error_body(const BoundArguments&) {
    return library_error_to_value_error("ZIP error: bad archive");
}
BodyResult echo_body(const BoundArguments& args) {
    // A body returns an owned reference, while the argument still belongs to the caller; without
    // the increment the release of the result would take away a reference the caller needs.
    Py_INCREF(args.get(0));
    return args.get(0);
}
BodyResult lock_count_body(const BoundArguments&) {
    long inside = current_lock_count();
    // The lambda returns a plain number, and the Python integers are built only after the lock is
    // held again.
    long released = without_interpreter_lock([] { return current_lock_count(); });
    return PyTuple_Pack(2, PyLong_FromLong(inside), PyLong_FromLong(released));
}

// Enters through the same wrapper function as the module's fast-call entries, with one positional
// argument and no keywords.
PyObject* call(Body body, PyObject* argument) {
    PyObject* args[] = {argument};
    return call_fastcall(kSpec, body, args, 1, nullptr);
}

class BindingTest : public ::testing::Test {
protected:
    // The interpreter is started once for the suite and stays up, so an exception left pending by
    // one test would reach the next.
    static void SetUpTestSuite() { Py_Initialize(); }
};

TEST_F(BindingTest, EscapingExceptionBecomesInternalFailure) {
    PyObject* result = call(throwing_body, Py_None);
    ASSERT_EQ(result, nullptr);
    PyObject* type = PyErr_Occurred();
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(PyErr_GivenExceptionMatches(type, internal_failure_type()));
    EXPECT_TRUE(PyErr_GivenExceptionMatches(type, PyExc_BaseException));
    // The failure type derives from BaseException but not from Exception, so a Python "except
    // Exception" does not swallow it.
    EXPECT_FALSE(PyErr_GivenExceptionMatches(type, PyExc_Exception));
    PyObject *etype, *value, *traceback;
    // Fetching also clears the pending exception, which the second call below needs in order to
    // start clean.
    PyErr_Fetch(&etype, &value, &traceback);
    PyObject* text = PyObject_Str(value);
    EXPECT_STREQ(PyUnicode_AsUTF8(text), "invariant broken");
    Py_XDECREF(text);
    Py_XDECREF(etype);
    Py_XDECREF(value);
    Py_XDECREF(traceback);

    // The module stays usable.
    PyObject* next = call(echo_body, Py_True);
    EXPECT_EQ(next, Py_True);
    Py_XDECREF(next);
}

TEST_F(BindingTest, ExceptionWithoutTextGetsGenericText) {
    ASSERT_EQ(call(silent_throwing_body, Py_None), nullptr);
    EXPECT_TRUE(PyErr_ExceptionMatches(internal_failure_type()));
    // Without this the exception would still be pending in the following test.
    PyErr_Clear();
}

TEST_F(BindingTest, LibraryErrorBecomesValueErrorWithItsText) {
    ASSERT_EQ(call(value_error_body, Py_None), nullptr);
    ASSERT_TRUE(PyErr_ExceptionMatches(PyExc_ValueError));
    PyObject *etype, *value, *traceback;
    PyErr_Fetch(&etype, &value, &traceback);
    // A fetched value may still be the bare message instead of an exception instance; normalising
    // it makes sure that args exists.
    PyErr_NormalizeException(&etype, &value, &traceback);
    PyObject* args = PyObject_GetAttrString(value, "args");
    ASSERT_EQ(PyTuple_Size(args), 1);
    EXPECT_STREQ(PyUnicode_AsUTF8(PyTuple_GetItem(args, 0)), "ZIP error: bad archive");
    Py_XDECREF(args);
    Py_XDECREF(etype);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

TEST_F(BindingTest, LockCountIsZeroWhileTheLockIsReleased) {
    PyObject* result = call(lock_count_body, Py_None);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(PyLong_AsLong(PyTuple_GetItem(result, 0)), 1);
    EXPECT_EQ(PyLong_AsLong(PyTuple_GetItem(result, 1)), 0);
    Py_DECREF(result);
    // Outside a wrapped call the count is back at zero, although this thread still holds the real
    // lock.
    EXPECT_EQ(current_lock_count(), 0);
}

}  // namespace
}  // namespace quorvane::py

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#pragma once
// Strong references to Python objects, kept for the length of one call so
// that their contents can be read in place while the interpreter lock is
// released. Created and destroyed with the lock held.
#include <Python.h>

#include <vector>

namespace quorvane::py {

class HeldReferences {
public:
    HeldReferences() = default;
    ~HeldReferences() {
        for (PyObject* object : objects_) Py_DECREF(object);
    }
    HeldReferences(const HeldReferences&) = delete;
    HeldReferences& operator=(const HeldReferences&) = delete;

    void hold(PyObject* object) {
        objects_.push_back(object);  // may throw: the count is raised only once it is recorded
        Py_INCREF(object);
    }

private:
    std::vector<PyObject*> objects_;
};

}  // namespace quorvane::py

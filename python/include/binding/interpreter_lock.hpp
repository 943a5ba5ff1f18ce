#pragma once
// The interpreter lock around module calls: a per-thread count of how often
// this thread holds the lock through the module, and the release of the lock
// for the work of a call.
#include <Python.h>

#include <utility>

namespace quorvane::py {

// Held by every module entry (and the module initialisation) for its duration.
class LockCountHold {
public:
    LockCountHold();
    ~LockCountHold();
    LockCountHold(const LockCountHold&) = delete;
    LockCountHold& operator=(const LockCountHold&) = delete;
};

// Sets the count to zero while the lock is released, restores it afterwards.
class LockCountSuspension {
public:
    LockCountSuspension();
    ~LockCountSuspension();
    LockCountSuspension(const LockCountSuspension&) = delete;
    LockCountSuspension& operator=(const LockCountSuspension&) = delete;

private:
    long saved_;
};

long current_lock_count();

// Runs `work` on the calling thread with the interpreter lock released. The
// work must touch no Python object: everything it needs was copied before,
// or is the unchanging contents of an object held for the call (a bytes
// object's bytes).
// The lock is re-acquired on every path, exceptions included.
template <class Work>
decltype(auto) without_interpreter_lock(Work&& work) {
    LockCountSuspension suspension;
    struct Reacquire {
        PyThreadState* state;
        ~Reacquire() { PyEval_RestoreThread(state); }
    } reacquire{PyEval_SaveThread()};
    return std::forward<Work>(work)();
}

}  // namespace quorvane::py

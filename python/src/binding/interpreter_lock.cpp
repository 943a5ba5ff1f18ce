/*
 * Keeps a per-thread count that holds raise and lower, and that a suspension sets to zero and
 * later restores.
 */
#include "binding/interpreter_lock.hpp"

namespace quorvane::py {
namespace {
thread_local long lock_count = 0;
}

LockCountHold::LockCountHold() { ++lock_count; }
LockCountHold::~LockCountHold() { --lock_count; }

LockCountSuspension::LockCountSuspension() : saved_(lock_count) { lock_count = 0; }
LockCountSuspension::~LockCountSuspension() { lock_count = saved_; }

long current_lock_count() { return lock_count; }

}  // namespace quorvane::py

/*
 * Works out how many threads are worth starting and wraps a pthread that has a chosen stack size.
 * The count is the smaller of the CPUs this process may run on and its cgroup quota. A
 * WorkerThread starts running in its constructor and is joined by `join` or, failing that, by its
 * destructor, so destroying one waits for its body to finish.
 */
#include "core/worker_pool.hpp"

#include <sched.h>

#include <fstream>
#include <string>
#include <thread>

namespace quorvane {

namespace {

// The cgroup v2 CPU quota ("max 100000" or "200000 100000"), rounded up.
std::optional<std::size_t> cgroup_cpu_limit() {
    std::ifstream file("/sys/fs/cgroup/cpu.max");
    std::string quota;
    long long period = 0;
    // An unreadable or malformed file means no known limit, just as "max" does.
    if (!(file >> quota >> period) || quota == "max" || period <= 0) return std::nullopt;
    long long limit = 0;
    try {
        limit = std::stoll(quota);
    } catch (...) {
        return std::nullopt;
    }
    if (limit <= 0) return std::nullopt;
    // A quota of 150000 over a period of 100000 gives 2, so part of a CPU counts as a whole one
    // and the result is at least 1.
    return static_cast<std::size_t>((limit + period - 1) / period);
}

}  // namespace

std::optional<std::size_t> available_parallelism() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::size_t count = 0;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        count = static_cast<std::size_t>(CPU_COUNT(&set));
    } else {
        count = std::thread::hardware_concurrency();
    }
    // The quota can only lower the count, never raise it above the CPUs available.
    if (auto limit = cgroup_cpu_limit(); limit && *limit < count) count = *limit;
    if (count == 0) return std::nullopt;
    return count;
}

namespace {

void* run_worker_body(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return nullptr;
}

}  // namespace

// The body lives on the heap because the new thread holds a raw pointer to it, which must stay
// valid when the WorkerThread is moved.
WorkerThread::WorkerThread(std::function<void()> body)
    : body_(std::make_unique<std::function<void()>>(std::move(body))) {
    pthread_attr_t attributes;
    if (const int failure = pthread_attr_init(&attributes); failure != 0)
        throw std::system_error(failure, std::generic_category(), "pthread_attr_init");
    int failure = pthread_attr_setstacksize(&attributes, limits::worker_stack_bytes);
    if (failure == 0) failure = pthread_create(&handle_, &attributes, run_worker_body, body_.get());
    // The attributes are needed only while the thread is created, so they are released on success
    // and failure alike, before any throw.
    pthread_attr_destroy(&attributes);
    if (failure != 0) throw std::system_error(failure, std::generic_category(), "pthread_create");
    joinable_ = true;
}

// Clearing the flag leaves one object responsible for the join; joining the same pthread twice is
// undefined.
WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : body_(std::move(other.body_)), handle_(other.handle_), joinable_(other.joinable_) {
    other.joinable_ = false;
}

WorkerThread::~WorkerThread() { join(); }

// May be called repeatedly: once joined or moved from, it returns at once.
void WorkerThread::join() {
    if (!joinable_) return;
    pthread_join(handle_, nullptr);
    joinable_ = false;
}

std::string pool_construction_error(const std::system_error& failure) {
    return std::string("could not start a worker thread: ") + failure.what();
}

}  // namespace quorvane

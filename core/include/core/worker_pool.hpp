#pragma once
// A thread pool that lives for one call: maps a list of jobs onto exactly the
// requested number of threads (never more threads than jobs), keeps results in
// input order, and stops handing out work once a job has failed; the first
// failure recorded wins. Threads are joined before the call returns.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <cstddef>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/limits.hpp"

namespace quorvane {

inline constexpr std::size_t kMaxPoolThreads = limits::pool_threads;

// The number of threads this process may run at once (CPU affinity and
// cgroup quota respected), or none when it cannot be determined.
std::optional<std::size_t> available_parallelism();

// A thread with a stack of limits::worker_stack_bytes, whatever the
// platform's default. Started by the constructor (std::system_error when it
// cannot be) and joined by join(), which its owner calls once.
class WorkerThread {
public:
    explicit WorkerThread(std::function<void()> body);
    WorkerThread(WorkerThread&& other) noexcept;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    WorkerThread& operator=(WorkerThread&&) = delete;
    ~WorkerThread();
    void join();

private:
    std::unique_ptr<std::function<void()>> body_;
    pthread_t handle_{};
    bool joinable_ = false;
};

// The pool's own error when a worker thread cannot be started.
std::string pool_construction_error(const std::system_error& failure);

// Runs `job(i)` for every i in [0, count) on min(threads, count, 65535)
// threads. `job` returns std::expected<R, E>; the result is every R in input
// order, or the first E recorded. `make_pool_error` turns a pool construction
// failure text into an E.
template <class R, class E, class Job, class MakePoolError>
std::expected<std::vector<R>, E> parallel_map(std::size_t threads, std::size_t count, Job job,
                                              MakePoolError make_pool_error) {
    std::vector<std::optional<R>> slots(count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failure_mutex;
    std::optional<E> failure;
    std::exception_ptr escaped;

    auto worker = [&] {
        while (!failed.load(std::memory_order_acquire)) {
            std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count) return;
            std::optional<decltype(job(index))> attempt;
            try {
                attempt.emplace(job(index));
            } catch (...) {
                // An internal failure: carried to the calling thread and
                // rethrown there once every thread has been joined.
                std::lock_guard lock(failure_mutex);
                if (!escaped) escaped = std::current_exception();
                failed.store(true, std::memory_order_release);
                return;
            }
            auto& outcome = *attempt;
            if (outcome) {
                slots[index].emplace(std::move(*outcome));
                continue;
            }
            std::lock_guard lock(failure_mutex);
            if (!failure) failure.emplace(std::move(outcome.error()));
            failed.store(true, std::memory_order_release);
            return;
        }
    };

    std::size_t thread_count = std::min({threads, count, kMaxPoolThreads});
    std::vector<WorkerThread> pool;
    pool.reserve(thread_count);
    std::optional<E> construction_failure;
    try {
        for (std::size_t i = 0; i < thread_count; ++i) pool.emplace_back(worker);
    } catch (const std::system_error& error) {
        failed.store(true, std::memory_order_release);
        construction_failure.emplace(make_pool_error(pool_construction_error(error)));
    }
    for (WorkerThread& thread : pool) thread.join();
    if (escaped) std::rethrow_exception(escaped);
    if (construction_failure) return std::unexpected(std::move(*construction_failure));
    if (failure) return std::unexpected(std::move(*failure));

    std::vector<R> results;
    results.reserve(count);
    for (auto& slot : slots) results.push_back(std::move(*slot));
    return results;
}

}  // namespace quorvane

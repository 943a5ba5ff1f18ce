/*
 * Exercises parallel_map, which runs numbered jobs on a given number of threads and returns either
 * all results in index order or one error. Each job returns a value or an error text, and a thrown
 * exception comes out on the calling thread instead. Sleeps and a barrier make the jobs overlap,
 * so that ordering, thread count and early stopping can be observed.
 */
#include "core/worker_pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <set>
#include <string>

namespace quorvane {
namespace {

using Outcome = std::expected<std::size_t, std::string>;
// Passed to parallel_map as its last argument. The prefix sets a text that came through here apart
// from a job's own error, which must arrive unchanged, as "document 3 failed" does below.
std::string as_error(std::string text) { return "pool: " + text; }

// Collects the ids of the threads that ran jobs.
struct ThreadLog {
    std::mutex mutex;
    std::set<std::thread::id> ids;
    // Jobs call this from several threads at once, hence the lock. The set folds repeats, so its
    // size is the number of distinct threads. The tests read it without the lock, once
    // parallel_map has returned.
    void record() {
        std::lock_guard lock(mutex);
        ids.insert(std::this_thread::get_id());
    }
};

TEST(WorkerPool, KeepsInputOrderWhateverTheFinishingOrder) {
    // Early jobs sleep longest, so they finish last.
    auto result = parallel_map<std::size_t, std::string>(
        4, 8,
        [](std::size_t i) -> Outcome {
            // Job 0 sleeps 40 ms and job 7 only 5 ms. With four workers, job 3 is due to finish
            // before job 0. The index stays below 8, so the unsigned subtraction cannot wrap.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * (8 - i)));
            return i * 10;
        },
        as_error);
    ASSERT_TRUE(result.has_value());
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ((*result)[i], i * 10);
}

TEST(WorkerPool, WorkersRunOnAStackOfTheChosenSize) {
    // The platform default follows the process's limits; the pool's does not.
    auto result = parallel_map<std::size_t, std::string>(
        2, 2,
        [](std::size_t) -> Outcome {
            pthread_attr_t attributes;
            // On success this call fills in the attributes, which must then be destroyed. On
            // failure there is nothing to release, so the early return skips that.
            if (pthread_getattr_np(pthread_self(), &attributes) != 0) return std::unexpected("no attributes");
            std::size_t size = 0;
            pthread_attr_getstacksize(&attributes, &size);
            pthread_attr_destroy(&attributes);
            return size;
        },
        as_error);
    ASSERT_TRUE(result.has_value());
    for (std::size_t size : *result) EXPECT_EQ(size, limits::worker_stack_bytes);
}

TEST(WorkerPool, StartsExactlyTheRequestedThreads) {
    // Every job waits until N distinct threads have arrived: only a pool of N
    // threads gets past the barrier, and no job runs on an (N+1)th thread.
    constexpr std::size_t kThreads = 4;
    ThreadLog log;
    std::mutex mutex;
    std::condition_variable arrived;
    std::size_t waiting = 0;
    auto result = parallel_map<std::size_t, std::string>(
        kThreads, 40,
        [&](std::size_t i) -> Outcome {
            log.record();
            std::unique_lock lock(mutex);
            // Only the first four arrivals are counted and wait, and the other 36 jobs pass
            // straight through once the count is reached. A waiting job keeps its thread occupied,
            // so four waiters mean four threads.
            if (waiting < kThreads) {
                ++waiting;
                arrived.notify_all();
                // Waiting releases the lock, which lets the other workers in to raise the count.
                // The time limit turns a pool with too few threads into a failed test instead of a
                // hang.
                if (!arrived.wait_for(lock, std::chrono::seconds(10), [&] { return waiting >= kThreads; })) {
                    return std::unexpected(std::string("barrier timed out"));
                }
            }
            return i;
        },
        as_error);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(log.ids.size(), kThreads);
    // The calling thread only waits for the result and must not run jobs itself.
    EXPECT_EQ(log.ids.count(std::this_thread::get_id()), 0u);
}

TEST(WorkerPool, NeverStartsMoreThreadsThanJobs) {
    ThreadLog log;
    auto result = parallel_map<std::size_t, std::string>(
        16, 3,
        [&](std::size_t i) -> Outcome {
            log.record();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return i;
        },
        as_error);
    ASSERT_TRUE(result.has_value());
    // Only an upper bound holds, since one thread may take two jobs. The sleep makes it likely
    // that surplus threads would get a job and show up.
    EXPECT_LE(log.ids.size(), 3u);
}

TEST(WorkerPool, FirstErrorWinsAndStopsNewWork) {
    std::atomic<std::size_t> started{0};
    auto result = parallel_map<std::size_t, std::string>(
        2, 1000,
        [&](std::size_t i) -> Outcome {
            started.fetch_add(1);
            if (i == 3) return std::unexpected(std::string("document 3 failed"));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return i;
        },
        as_error);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "document 3 failed");
    // The bound is loose because the other worker may start a few more jobs before it notices the
    // failure. It is still far below 1000, which a pool that ran on would reach.
    EXPECT_LT(started.load(), 20u);
}

TEST(WorkerPool, EmptyInputGivesEmptyResult) {
    auto result = parallel_map<std::size_t, std::string>(
        4, 0, [](std::size_t i) -> Outcome { return i; }, as_error);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->empty());
}

TEST(WorkerPool, InternalFailureIsRethrownOnTheCallingThread) {
    // The call is wrapped because EXPECT_THROW is a macro, and the comma between the template
    // arguments would split its own argument list.
    auto run = [] {
        return parallel_map<std::size_t, std::string>(
            2, 4,
            [](std::size_t i) -> Outcome {
                if (i == 1) throw std::runtime_error("boom");
                return i;
            },
            as_error);
    };
    EXPECT_THROW(run(), std::runtime_error);
}

TEST(WorkerPool, ConstructionErrorText) {
    std::system_error failure(std::make_error_code(std::errc::resource_unavailable_try_again));
    // rfind with position 0 tests for a prefix. What follows it is left open, as system error
    // texts differ between platforms.
    EXPECT_EQ(pool_construction_error(failure).rfind("could not start a worker thread: ", 0), 0u);
}

TEST(WorkerPool, AvailableParallelismIsPositive) {
    auto count = available_parallelism();
    ASSERT_TRUE(count.has_value());
    EXPECT_GE(*count, 1u);
}

}  // namespace
}  // namespace quorvane

#include "core/worker_pool.hpp"

#include <sched.h>

#include <fstream>
#include <string>

namespace quorvane {

namespace {

// The cgroup v2 CPU quota ("max 100000" or "200000 100000"), rounded up.
std::optional<std::size_t> cgroup_cpu_limit() {
    std::ifstream file("/sys/fs/cgroup/cpu.max");
    std::string quota;
    long long period = 0;
    if (!(file >> quota >> period) || quota == "max" || period <= 0) return std::nullopt;
    long long limit = 0;
    try {
        limit = std::stoll(quota);
    } catch (...) {
        return std::nullopt;
    }
    if (limit <= 0) return std::nullopt;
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
    if (auto limit = cgroup_cpu_limit(); limit && *limit < count) count = *limit;
    if (count == 0) return std::nullopt;
    return count;
}

std::string pool_construction_error(const std::system_error& failure) {
    return std::string("could not start a worker thread: ") + failure.what();
}

}  // namespace quorvane

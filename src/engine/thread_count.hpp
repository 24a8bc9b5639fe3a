// The engine's threads= argument: how many threads a call's splittable stages may take.
#pragma once

#include <nanobind/nanobind.h>

#include <cstdint>

#include "lib/tuning.hpp"

namespace facetry::engine {

// The cores this process may use: its affinity mask, lowered by a cgroup CPU quota (v2 cpu.max, v1
// cpu.cfs_quota_us over cpu.cfs_period_us, rounded up); at least 1. Read once per process.
std::uint32_t available_cores();

// None (available_cores()) or an integer (anything with __index__) of at least 1, capped at
// kMostThreads; ValueError below 1. Needs the interpreter lock.
inline constexpr std::uint32_t kMostThreads = 1024;
std::uint32_t read_threads(nanobind::handle threads);

// The calling thread's tuning, and its plan log, with `threads` threads for the scope's lifetime.
class ThreadCountScope {
public:
    explicit ThreadCountScope(std::uint32_t threads) : scope_(with_count(threads), plan_log()) {}

private:
    static Tuning with_count(std::uint32_t threads) {
        Tuning tuning = facetry::tuning();
        tuning.threads.count = threads;
        return tuning;
    }
    TuningScope scope_;
};

}  // namespace facetry::engine

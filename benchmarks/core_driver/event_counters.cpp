#include "event_counters.hpp"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace facetry::bench {

namespace {

int open_counter(std::uint32_t type, std::uint64_t config) {
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.type = type;
    attr.config = config;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    attr.read_format = PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING;
    return static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
}

constexpr std::uint64_t cache_event(std::uint64_t cache, std::uint64_t op, std::uint64_t result) {
    return cache | (op << 8) | (result << 16);
}

}  // namespace

EventCounters::EventCounters() {
    const struct {
        const char* name;
        std::uint32_t type;
        std::uint64_t config;
    } wanted[] = {
        {"instructions", PERF_TYPE_HARDWARE, PERF_COUNT_HW_INSTRUCTIONS},
        {"cycles", PERF_TYPE_HARDWARE, PERF_COUNT_HW_CPU_CYCLES},
        {"branch_misses", PERF_TYPE_HARDWARE, PERF_COUNT_HW_BRANCH_MISSES},
        {"l1d_read_misses", PERF_TYPE_HW_CACHE,
         cache_event(PERF_COUNT_HW_CACHE_L1D, PERF_COUNT_HW_CACHE_OP_READ, PERF_COUNT_HW_CACHE_RESULT_MISS)},
        {"llc_read_misses", PERF_TYPE_HW_CACHE,
         cache_event(PERF_COUNT_HW_CACHE_LL, PERF_COUNT_HW_CACHE_OP_READ, PERF_COUNT_HW_CACHE_RESULT_MISS)},
    };
    for (const auto& event : wanted) {
        const int fd = open_counter(event.type, event.config);
        if (fd >= 0) counters_.push_back({event.name, fd});
    }
}

EventCounters::~EventCounters() {
    for (const Counter& c : counters_) close(c.fd);
}

void EventCounters::start() {
    for (const Counter& c : counters_) {
        ioctl(c.fd, PERF_EVENT_IOC_RESET, 0);
        ioctl(c.fd, PERF_EVENT_IOC_ENABLE, 0);
    }
}

void EventCounters::stop() {
    for (const Counter& c : counters_) ioctl(c.fd, PERF_EVENT_IOC_DISABLE, 0);
}

std::vector<std::pair<std::string, std::uint64_t>> EventCounters::counts() const {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const Counter& c : counters_) {
        // value, time enabled, time running: more counters than the PMU has take turns on it, and the
        // kernel's estimate of the whole count is the value scaled by the share of time it ran
        std::uint64_t read_out[3] = {};
        if (read(c.fd, read_out, sizeof read_out) != static_cast<ssize_t>(sizeof read_out) || read_out[2] == 0) continue;
        const double share = static_cast<double>(read_out[1]) / static_cast<double>(read_out[2]);
        out.emplace_back(c.name, static_cast<std::uint64_t>(static_cast<double>(read_out[0]) * share));
    }
    return out;
}

}  // namespace facetry::bench

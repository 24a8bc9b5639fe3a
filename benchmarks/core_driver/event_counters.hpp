// Hardware event counts of this process's user-space code over one stretch of it (Linux perf events).
// Counters the kernel or the machine refuses (perf_event_paranoid, a container, no PMU) are left out
// without a word: the driver's times stand without them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace facetry::bench {

class EventCounters {
public:
    EventCounters();  // opens the counters, disabled
    ~EventCounters();
    EventCounters(const EventCounters&) = delete;
    EventCounters& operator=(const EventCounters&) = delete;

    void start();  // resets and enables them
    void stop();
    // (name, count) of every counter that opened, as read after stop().
    std::vector<std::pair<std::string, std::uint64_t>> counts() const;

private:
    struct Counter {
        std::string name;
        int fd;
    };
    std::vector<Counter> counters_;
};

}  // namespace facetry::bench

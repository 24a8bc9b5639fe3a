// A cancellation hook for long computations. The core calls tick() once per unit of work; every
// kInterval ticks it runs the caller's check, which may throw to abandon the computation. The core
// holds everything in RAII containers, so an exception thrown here releases all it built. One
// Interrupt serves one thread: a worker thread polls one of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace facetry {

class Interrupt {
public:
    static constexpr std::uint32_t kInterval = 1u << 14;

    Interrupt() = default;
    explicit Interrupt(std::function<void()> check) : check_(std::move(check)) {}

    // Runs the check now; the calling thread polls it so while workers compute (worker_threads).
    void check() const {
        if (check_) check_();
    }

    void tick() const {
        if (--countdown_ == 0) {
            countdown_ = kInterval;
            if (check_) check_();
        }
    }

private:
    std::function<void()> check_;
    mutable std::uint32_t countdown_ = kInterval;
};

}  // namespace facetry

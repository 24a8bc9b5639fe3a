// Scratch state (counters, marks, touched lists) for the blocks of a stage on worker threads: a block
// takes one for its lifetime, made only when none is free, so that there are at most as many as
// blocks run at once (one per worker) and each is reused by the blocks its worker runs next. A
// scratch must hold nothing a later block could mistake for its own (its marks keyed by item ids).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace facetry {

template <class Scratch>
class ScratchPool {
public:
    explicit ScratchPool(std::function<Scratch()> make) : make_(std::move(make)) {}

    // One scratch, given back when the lease ends.
    class Lease {
    public:
        Lease(ScratchPool& pool, std::unique_ptr<Scratch> scratch) : pool_(pool), scratch_(std::move(scratch)) {}
        ~Lease() {
            const std::lock_guard<std::mutex> lock(pool_.mutex_);
            pool_.free_.push_back(std::move(scratch_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Scratch& operator*() const { return *scratch_; }
        Scratch* operator->() const { return scratch_.get(); }

    private:
        ScratchPool& pool_;
        std::unique_ptr<Scratch> scratch_;
    };

    Lease take() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                std::unique_ptr<Scratch> scratch = std::move(free_.back());
                free_.pop_back();
                return Lease(*this, std::move(scratch));
            }
            free_.reserve(++made_);  // so that giving one back never allocates
        }
        return Lease(*this, std::make_unique<Scratch>(make_()));
    }

private:
    std::function<Scratch()> make_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Scratch>> free_;
    std::size_t made_ = 0;
};

}  // namespace facetry

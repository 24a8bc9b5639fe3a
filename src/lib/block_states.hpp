// Scratch state for the blocks of run_blocks, lent to one block at a time: a block borrows one at its
// start and hands it back at its end, so at most one exists per thread and a state of O(n) words (a
// table by vertex) is allocated once per thread, not once per block. The states live as long as the
// pool. A borrow costs one lock.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace facetry {

template <class State>
class BlockStates {
public:
    explicit BlockStates(std::function<std::unique_ptr<State>()> make) : make_(std::move(make)) {}

    class Lease {
    public:
        Lease(BlockStates& pool, std::unique_ptr<State> state) : pool_(pool), state_(std::move(state)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() {
            const std::lock_guard<std::mutex> lock(pool_.mutex_);
            pool_.free_.push_back(std::move(state_));  // reserved ahead: no allocation, no throw
        }
        State& operator*() const { return *state_; }
        State* operator->() const { return state_.get(); }

    private:
        BlockStates& pool_;
        std::unique_ptr<State> state_;
    };

    Lease borrow() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                std::unique_ptr<State> state = std::move(free_.back());
                free_.pop_back();
                return Lease(*this, std::move(state));
            }
            free_.reserve(++made_);
        }
        return Lease(*this, make_());
    }

private:
    std::function<std::unique_ptr<State>()> make_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<State>> free_;  // guarded by mutex_
    std::size_t made_ = 0;                      // guarded by mutex_
};

}  // namespace facetry

// Items 0..n-1 of one splittable stage cut into blocks of consecutive items for worker threads
// (run_blocks), by an estimate of each item's work: the thread count follows the whole estimate
// (threads_for), and each thread gets several blocks of about equal estimate, so that a block of
// slow items does not hold the others up. Where the thread's tuning allows one thread, the items are
// one block and the estimate is never taken. O(n) calls of work_of otherwise (two per item).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/tuning.hpp"
#include "lib/worker_threads.hpp"

namespace facetry {

struct WorkBlocks {
    std::vector<std::uint32_t> starts;  // block b holds the items starts[b] .. starts[b + 1] - 1
    std::uint32_t threads = 1;

    std::size_t count() const { return starts.size() - 1; }
};

template <class WorkOf>
WorkBlocks work_blocks(std::uint32_t n, WorkOf work_of) {
    constexpr std::uint64_t kBlocksPerThread = 16;
    WorkBlocks blocks;
    blocks.starts.push_back(0);
    if (tuning().threads.count > 1) {
        std::uint64_t total = 0;
        for (std::uint32_t i = 0; i < n; ++i) total += work_of(i);
        blocks.threads = threads_for(total);
        if (blocks.threads > 1) {
            const std::uint64_t per_block = std::max<std::uint64_t>(total / (kBlocksPerThread * blocks.threads), 1);
            std::uint64_t in_block = 0;
            for (std::uint32_t i = 0; i + 1 < n; ++i) {
                in_block += work_of(i);
                if (in_block >= per_block) {
                    blocks.starts.push_back(i + 1);
                    in_block = 0;
                }
            }
        }
    }
    blocks.starts.push_back(n);
    return blocks;
}

}  // namespace facetry

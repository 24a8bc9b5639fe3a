#include "graph_q_components/root_blocks.hpp"

#include <algorithm>

#include "lib/worker_threads.hpp"

namespace facetry {

namespace {

std::uint64_t root_work(const Adjacency& later, std::uint32_t v) {
    const std::uint64_t degree = later.neighbours_of(v).size();
    return 1 + degree * degree;
}

}  // namespace

RootBlocks root_blocks(const Adjacency& later) {
    constexpr std::uint64_t kBlocksPerThread = 16;
    const std::uint32_t n = later.vertex_count();
    std::uint64_t total = 0;
    for (std::uint32_t v = 0; v < n; ++v) total += root_work(later, v);
    RootBlocks blocks;
    blocks.threads = threads_for(total);
    blocks.starts.push_back(0);
    if (blocks.threads > 1) {
        const std::uint64_t per_block = std::max<std::uint64_t>(total / (kBlocksPerThread * blocks.threads), 1);
        std::uint64_t in_block = 0;
        for (std::uint32_t v = 0; v < n; ++v) {
            in_block += root_work(later, v);
            if (in_block >= per_block && v + 1 < n) {
                blocks.starts.push_back(v + 1);
                in_block = 0;
            }
        }
    }
    blocks.starts.push_back(n);
    return blocks;
}

}  // namespace facetry

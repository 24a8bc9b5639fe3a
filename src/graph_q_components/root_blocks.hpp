// The roots of a search over an acyclic orientation (the maximal cliques and the k-cliques, each found
// from its earliest vertex) cut into blocks of consecutive roots for worker threads. A root's work is
// estimated as 1 + its later degree squared (loading its candidates' rows, and the first level of its
// search); the thread count follows the whole estimate (threads_for), and each thread gets several
// blocks of about equal estimate, so that a block of slow roots does not hold the others up. O(n).
#pragma once

#include <cstdint>
#include <vector>

#include "graph_q_components/adjacency.hpp"

namespace facetry {

struct RootBlocks {
    std::vector<std::uint32_t> starts;  // block b holds the roots starts[b] .. starts[b + 1] - 1
    std::uint32_t threads = 1;

    std::size_t count() const { return starts.size() - 1; }
};

RootBlocks root_blocks(const Adjacency& later);

}  // namespace facetry

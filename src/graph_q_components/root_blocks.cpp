#include "graph_q_components/root_blocks.hpp"

#include <cstdint>

namespace facetry {

WorkBlocks root_blocks(const Adjacency& later) {
    return work_blocks(later.vertex_count(), [&](std::uint32_t v) {
        const std::uint64_t degree = later.neighbours_of(v).size();
        return 1 + degree * degree;
    });
}

}  // namespace facetry

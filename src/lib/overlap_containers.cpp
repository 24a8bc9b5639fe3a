#include "lib/overlap_containers.hpp"

#include <algorithm>
#include <cstddef>

#include "lib/huge_pages.hpp"
#include "lib/ids.hpp"
#include "lib/overlap_postings.hpp"
#include "lib/sorted_intersection.hpp"
#include "lib/work_blocks.hpp"
#include "lib/worker_threads.hpp"

namespace facetry {

std::vector<std::uint32_t> containers_of(const SetFamily& family, const Interrupt& interrupt) {
    const std::uint32_t count = family.at_least.size() > 2 ? family.at_least[2] : 0;
    std::vector<std::uint32_t> container = huge_page_vector(count, kNoId);
    // Each vertex's holders in ascending id order, so by descending size: the larger holders come
    // first. Every vertex is listed, since a set's first vertex need not be its container's first.
    // On one thread one scatter pass, with no 12-byte entries between two radix passes.
    const PrefixPostings holders = index_prefixes(family, {.dropped = 0, .count = count, .rests = false, .radix = false}, interrupt);
    // s inside t sets no Bloom bit that t lacks; most holders fail this before any merge.
    std::vector<std::uint64_t> bloom = huge_page_vector<std::uint64_t>(count, 0);
    const WorkBlocks summaries = work_blocks(count, [&](std::uint32_t t) { return std::uint64_t{family.size_of(t)}; });
    run_blocks(summaries.count(), summaries.threads, interrupt, [&](std::size_t b, const Interrupt& checks) {
        for (std::uint32_t t = summaries.starts[b]; t < summaries.starts[b + 1]; ++t) {
            for (const std::uint32_t v : family.set(t)) bloom[t] |= bloom_bit(v);
            checks.tick();
        }
    });
    // Each set's search reads shared state and writes its own entry alone: on several threads the
    // sets are cut into blocks by the holders of their first vertex, the same result at any count.
    const WorkBlocks blocks = work_blocks(count, [&](std::uint32_t s) {
        const std::uint32_t v = family.set(s).front();
        return 1 + std::uint64_t{holders.of(v).size()};
    });
    run_blocks(blocks.count(), blocks.threads, interrupt, [&](std::size_t b, const Interrupt& checks) {
        for (std::uint32_t s = blocks.starts[b]; s < blocks.starts[b + 1]; ++s) {
            const auto vertices = family.set(s);
            // The ids below `larger` are the sets of more vertices.
            const std::uint32_t larger = vertices.size() < family.at_least.size() ? family.at_least[vertices.size()] : 0;
            const std::uint32_t v = vertices.front();
            for (const std::uint32_t t : holders.of(v)) {
                if (t >= larger) break;
                checks.tick();
                if ((bloom[s] & ~bloom[t]) != 0) continue;
                if (includes_sorted(family.set(t), vertices)) {
                    container[s] = t;
                    break;
                }
            }
        }
    });
    return container;
}

void join_contained_sets(const SetFamily& family, const std::vector<std::uint32_t>& container, std::vector<Dsu>& levels) {
    for (std::uint32_t s = 0; s < container.size(); ++s) {
        if (container[s] == kNoId) continue;
        for (std::size_t q = 2; q < std::min<std::size_t>(family.size_of(s), levels.size()); ++q) levels[q].unite(s, container[s]);
    }
}

}  // namespace facetry

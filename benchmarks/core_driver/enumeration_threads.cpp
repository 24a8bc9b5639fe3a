// The maximal-clique enumeration alone, per block of roots as the graph core runs it, at one thread and
// at `threads`, on a seeded G(n, m) (pairs drawn uniformly; repeats and loops collapse), the two taking
// turns; and the whole core through the maximal cliques at each count.
//   enumeration_threads [n m threads rounds]   (defaults 1000000 5000000 15 3)
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/degeneracy.hpp"
#include "graph_q_components/maximal_cliques.hpp"
#include "graph_q_components/q_connected_components.hpp"
#include "graph_q_components/root_blocks.hpp"
#include "lib/tuning.hpp"
#include "lib/worker_threads.hpp"
#include "seeded_graph.hpp"

using namespace facetry;

using driver::Clock;
using driver::seconds_since;

int main(int argc, char** argv) {
    const auto [n, m, threads, rounds] = driver::graph_run(argc, argv);
    const std::vector<Edge> edges = driver::seeded_gnm(n, m);
    auto start = Clock::now();
    const Adjacency graph = make_adjacency(edges);
    const DegeneracyOrder order = degeneracy_order(graph);
    const RankedGraph ranked = rank_by_degeneracy(graph, order);
    const Adjacency earlier = reverse_orientation(ranked.later);
    std::printf("G(%u, %u): degeneracy %u, order and orientation %.3f s\n", n, m, order.degeneracy, seconds_since(start));
    for (std::uint32_t round = 0; round < rounds; ++round) {
        for (const std::uint32_t count : {1u, threads}) {
            Tuning tuning;
            tuning.threads.count = count;
            tuning.graph.route = GraphRoute::maximal_cliques;
            const TuningScope scope(tuning);
            start = Clock::now();
            const WorkBlocks blocks = root_blocks(ranked.later);
            std::vector<std::vector<std::uint32_t>> found(blocks.count());
            run_blocks(blocks.count(), blocks.threads, {}, [&](std::size_t b, const Interrupt& interrupt) {
                for_each_maximal_clique_from(earlier, ranked.later, blocks.starts[b], blocks.starts[b + 1],
                                             [&](std::span<const std::uint32_t> clique) {
                    for (const std::uint32_t r : clique) found[b].push_back(ranked.dense_of_rank[r]);
                }, interrupt);
            });
            const double enumeration = seconds_since(start);
            start = Clock::now();
            const ComponentLevels levels = find_all_q_connected_components(graph, std::nullopt);
            std::printf("%2u threads (%zu blocks): enumeration %.3f s, core %.3f s, %zu levels\n", blocks.threads,
                        blocks.count(), enumeration, seconds_since(start), levels.size());
        }
    }
}

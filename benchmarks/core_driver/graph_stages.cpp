// The graph core's stages on its production route timed one by one, at one thread and at `threads`,
// on a seeded G(n, m) (pairs drawn uniformly; repeats and loops collapse), the two counts taking
// turns: the adjacency, the degeneracy order, the ranking along it, the count of the cliques below
// K, the walk through all cliques with its read-out, and the engine's canonical order of the levels;
// then the whole core. The stages that stay on one thread bound what the threads can give.
//   graph_stages [n m threads rounds]   (defaults 1000000 5000000 15 3)
#include <cstdio>
#include <vector>

#include "engine/canonical_levels.hpp"
#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/clique_listing.hpp"
#include "graph_q_components/degeneracy.hpp"
#include "graph_q_components/levels_through_all_cliques.hpp"
#include "graph_q_components/q_connected_components.hpp"
#include "lib/tuning.hpp"
#include "seeded_graph.hpp"

using namespace facetry;

using driver::Clock;
using driver::seconds_since;

int main(int argc, char** argv) {
    const auto [n, m, threads, rounds] = driver::graph_run(argc, argv);
    const std::vector<Edge> edges = driver::seeded_gnm(n, m);
    std::printf("G(%u, %u), unbounded, the walk through all cliques\n", n, m);
    for (std::uint32_t round = 0; round < rounds; ++round) {
        for (const std::uint32_t count : {1u, threads}) {
            Tuning tuning;
            tuning.threads.count = count;
            const TuningScope scope(tuning);
            auto start = Clock::now();
            const Adjacency graph = make_adjacency(edges);
            const double adjacency = seconds_since(start);
            start = Clock::now();
            const DegeneracyOrder order = degeneracy_order(graph);
            const double degeneracy = seconds_since(start);
            start = Clock::now();
            const RankedGraph ranked = rank_by_degeneracy(graph, order);
            const double ranking = seconds_since(start);
            start = Clock::now();
            const CliqueCount faces = count_cliques_up_to(ranked.later, graph.vertex_count() - 1, ~std::uint64_t{0} - 1);
            const double counting = seconds_since(start);
            start = Clock::now();
            const ComponentLevels levels = levels_through_all_cliques(ranked, faces.by_size, graph.vertex_count(), {});
            const double walk = seconds_since(start);
            start = Clock::now();
            const engine::VertexLevels flat = engine::flatten_vertex_levels(levels, {});
            const double canonical = seconds_since(start);
            start = Clock::now();
            const GraphComponentLevels core = find_all_q_connected_components(edges, std::nullopt);
            const double whole = seconds_since(start);
            std::printf("%2u threads: adjacency %.3f s, degeneracy order %.3f s, ranking %.3f s, count %.3f s, "
                        "walk and read-out %.3f s, canonical order %.3f s; core %.3f s (%zu levels)\n",
                        count, adjacency, degeneracy, ranking, counting, walk, canonical, whole, core.levels.size());
        }
    }
}

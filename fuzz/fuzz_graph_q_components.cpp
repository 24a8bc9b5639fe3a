// Graphs: make_adjacency, the maximal cliques, the k-clique listing, find_all_q_connected_components and
// the route through all cliques against the graph and its cliques found by trying every vertex subset.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "../tests/cpp/brute_force.hpp"
#include "byte_reader.hpp"
#include "expect.hpp"
#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/clique_listing.hpp"
#include "graph_q_components/degeneracy.hpp"
#include "graph_q_components/levels_through_all_cliques.hpp"
#include "graph_q_components/maximal_cliques.hpp"
#include "graph_q_components/q_connected_components.hpp"
#include "tuning_choice.hpp"

using namespace facetry;

namespace {

void check_adjacency(const Adjacency& actual, const brute_force::SmallGraph& expected) {
    fuzz::expect(actual.vertices == expected.vertices, "adjacency vertices");
    const std::uint32_t n = actual.vertex_count();
    fuzz::expect(actual.offsets.size() == n + std::size_t{1} && actual.offsets.front() == 0 &&
                     actual.offsets.back() == actual.neighbours.size() &&
                     std::is_sorted(actual.offsets.begin(), actual.offsets.end()),
                 "adjacency offsets");
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto row = actual.neighbours_of(i);
        const std::vector<std::uint32_t> listed(row.begin(), row.end());
        fuzz::expect(brute_force::strictly_ascending(listed), "neighbours not strictly ascending");
        std::vector<std::uint32_t> wanted;
        for (std::uint32_t j = 0; j < n; ++j)
            if (j != i && (expected.adjacent[i] >> j & 1u)) wanted.push_back(j);  // a self-loop is not listed
        fuzz::expect(listed == wanted, "neighbours of a vertex");
    }
}

// The dense vertex set of a clique found over ranks.
brute_force::Mask mask_of(const RankedGraph& ranked, std::span<const std::uint32_t> clique) {
    brute_force::Mask mask = 0;
    for (const std::uint32_t r : clique) mask |= brute_force::Mask{1} << ranked.dense_of_rank[r];
    return mask;
}

// Every maximal clique once (no clique contains it), and every clique of each size k once.
void check_cliques(const Adjacency& graph, const brute_force::SmallGraph& expected) {
    const std::vector<brute_force::Mask> all = brute_force::cliques_up_to(expected, 32);
    std::vector<brute_force::Mask> maximal = brute_force::maximal_cliques(expected);
    const RankedGraph ranked = rank_by_degeneracy(graph, degeneracy_order(graph));
    const Adjacency& oriented = ranked.later;
    std::vector<brute_force::Mask> found;
    for_each_maximal_clique(reverse_orientation(oriented), oriented, [&](std::span<const std::uint32_t> clique) {
        fuzz::expect(std::is_sorted(clique.begin(), clique.end()), "maximal clique not ascending");
        found.push_back(mask_of(ranked, clique));
    });
    std::sort(found.begin(), found.end());
    std::sort(maximal.begin(), maximal.end());
    fuzz::expect(found == maximal, "maximal cliques");

    for (std::uint32_t k = 1; k <= 5; ++k) {
        std::vector<brute_force::Mask> listed, wanted;
        for_each_clique_of_size(oriented, k, [&](std::span<const std::uint32_t> clique) { listed.push_back(mask_of(ranked, clique)); });
        for (const brute_force::Mask c : all) {
            if (brute_force::size_of(c) == k) wanted.push_back(c);
        }
        std::sort(listed.begin(), listed.end());
        std::sort(wanted.begin(), wanted.end());
        fuzz::expect(listed == wanted, "cliques of one size");
    }
}

void check_levels(const ComponentLevels& found, const NestedLevels<Vertex>& expected) {
    NestedLevels<Vertex> actual = nested(found);
    fuzz::expect(actual.size() == expected.size(), "number of levels");
    for (std::size_t q = 0; q < actual.size(); ++q) {
        for (const auto& component : actual[q])
            fuzz::expect(brute_force::strictly_ascending(component), "component vertices not strictly ascending");
        std::sort(actual[q].begin(), actual[q].end());  // one entry per component, in any order
        fuzz::expect(actual[q] == expected[q], "components of a level");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ByteReader in(data, size);
    const CliqueBound max_q = in.max_q();
    const std::uint32_t alphabet = 1 + in.below(8);
    std::vector<Edge> edges(in.below(29));
    for (Edge& e : edges) e = {in.vertex(alphabet), in.vertex(alphabet)};

    const TuningScope scope(fuzz::tuning_from(in));
    const brute_force::SmallGraph expected_graph = brute_force::small_graph(edges);
    const Adjacency graph = make_adjacency(edges);
    check_adjacency(graph, expected_graph);
    check_cliques(graph, expected_graph);

    GraphComponentLevels through_edges = find_all_q_connected_components(edges, max_q);
    fuzz::expect(through_edges.vertices == graph.vertices, "vertex labels of the edges entry");
    // The entry picks its route by cost; the route through all cliques is checked on every input too.
    const NestedLevels<Vertex> expected = brute_force::graph_components(expected_graph, max_q);
    check_levels(through_edges.levels, expected);
    check_levels(levels_through_all_cliques(graph, clique_size_bound(max_q, graph.vertex_count()), {}), expected);
    return 0;
}

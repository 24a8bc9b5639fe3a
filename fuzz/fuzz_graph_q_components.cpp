// Graphs: make_adjacency, enumerate_cliques and find_all_q_connected_components against the graph
// and its cliques found by trying every vertex subset.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "brute_force.hpp"
#include "byte_reader.hpp"
#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/clique_enumeration.hpp"
#include "graph_q_components/clique_manager.hpp"
#include "graph_q_components/q_connected_components.hpp"

using namespace facetry;

namespace {

void check_adjacency(const Adjacency& actual, const fuzz::SmallGraph& expected) {
    fuzz::expect(actual.vertices == expected.vertices, "adjacency vertices");
    const std::uint32_t n = actual.vertex_count();
    fuzz::expect(actual.offsets.size() == n + std::size_t{1} && actual.offsets.front() == 0 &&
                     actual.offsets.back() == actual.neighbours.size() &&
                     std::is_sorted(actual.offsets.begin(), actual.offsets.end()),
                 "adjacency offsets");
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto row = actual.neighbours_of(i);
        const std::vector<std::uint32_t> listed(row.begin(), row.end());
        fuzz::expect(fuzz::strictly_ascending(listed), "neighbours not strictly ascending");
        std::vector<std::uint32_t> wanted;
        for (std::uint32_t j = 0; j < n; ++j)
            if (expected.adjacent[i] >> j & 1u) wanted.push_back(j);
        fuzz::expect(listed == wanted, "neighbours of a vertex");
    }
}

// Ids size by size, lexicographic within a size, every clique of at most K vertices exactly once.
void check_registry(const Adjacency& graph, const fuzz::SmallGraph& expected, MaxQ max_q) {
    const std::uint32_t bound = fuzz::clique_bound(expected, max_q);
    CliqueManager registry;
    const std::uint32_t largest = enumerate_cliques(graph, bound, registry);
    const std::vector<std::uint32_t> cliques = fuzz::cliques_up_to(expected, bound);
    fuzz::expect(registry.size() == cliques.size(), "number of registered cliques");
    std::uint32_t wanted_largest = 0;
    for (CliqueId id = 0; id < cliques.size(); ++id) {
        std::vector<Vertex> wanted;
        for (std::uint32_t i = 0; cliques[id] >> i; ++i)
            if (cliques[id] >> i & 1u) wanted.push_back(i);
        const auto got = registry.clique(id);
        fuzz::expect(std::vector<Vertex>(got.begin(), got.end()) == wanted, "registration order of cliques");
        fuzz::expect(registry.find(got) == id, "lookup of a registered clique");
        const auto same_size = registry.ids_of_size(wanted.size());
        fuzz::expect(std::find(same_size.begin(), same_size.end(), id) != same_size.end(), "ids by size");
        wanted_largest = std::max(wanted_largest, static_cast<std::uint32_t>(wanted.size()));
    }
    fuzz::expect(largest == wanted_largest, "size of the largest clique");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ByteReader in(data, size);
    const MaxQ max_q = in.max_q();
    const std::uint32_t alphabet = 1 + in.below(8);
    std::vector<Edge> edges(in.below(29));
    for (Edge& e : edges) e = {in.vertex(alphabet), in.vertex(alphabet)};

    const fuzz::SmallGraph expected_graph = fuzz::small_graph(edges);
    const Adjacency graph = make_adjacency(edges);
    check_adjacency(graph, expected_graph);
    check_registry(graph, expected_graph, max_q);

    ComponentLevels actual = find_all_q_connected_components(graph, max_q);
    const ComponentLevels expected = fuzz::graph_components(expected_graph, max_q);
    fuzz::expect(actual.size() == expected.size(), "number of levels");
    for (std::size_t q = 0; q < actual.size(); ++q) {
        for (const auto& component : actual[q])
            fuzz::expect(fuzz::strictly_ascending(component), "component vertices not strictly ascending");
        std::sort(actual[q].begin(), actual[q].end());  // one entry per component, in any order
        fuzz::expect(actual[q] == expected[q], "components of a level");
    }
    return 0;
}

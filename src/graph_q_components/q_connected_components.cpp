#include "graph_q_components/q_connected_components.hpp"

#include <algorithm>
#include <vector>

#include "graph_q_components/clique_listing.hpp"
#include "graph_q_components/degeneracy.hpp"
#include "graph_q_components/levels_through_all_cliques.hpp"
#include "graph_q_components/maximal_cliques.hpp"
#include "lib/dsu.hpp"
#include "lib/overlap_levels.hpp"
#include "lib/set_family.hpp"
#include "lib/size_limit.hpp"

namespace facetry {

namespace {

// Route choice. Walking every clique of at most K vertices costs a few union-find steps per clique; the
// maximal cliques cost their vertex incidences and the overlap engine over them, and when K < ω both
// routes list the K-cliques for the top level (when K = ω they are maximal cliques, counted among the
// incidences). So what the walk adds is its cliques of fewer than K vertices. Measured (those cliques
// per maximal-clique incidence: walk / maximal cliques, seconds): email-Eu-core K=4, 0.30: 0.23 / 0.88;
// G(200, 10000) K=5, 0.35: 1.3 / > 60; G(100, 3000) unbounded, 3.8: 0.74 / 5.5; lesmis K=4, 3.5:
// 0.3 / 0.4 ms; ca-GrQc K=4, 5.7: 0.04 / 0.06; lesmis unbounded, 12.9: 0.5 / 0.3 ms; jazz K=5, 14: 0.05 /
// 0.05; planted 20-clique, 27: 0.33 / 0.04. So the cliques up to K are walked when those below K are
// at most four per incidence (ca-GrQc would gain from a little more, but without a bound every count
// that fails costs that many cliques per incidence, on the graphs with the largest cliques). With a bound they are counted first (the cap keeps the count cheap, and
// it lists only the cliques of K - 2 vertices) and the enumeration stops at the budget this sets;
// without one, the count follows the enumeration, capped by the incidences it found. Both first ask a
// count capped by a lower bound on the incidences, which settles sparse graphs without the enumeration.
constexpr std::uint64_t kCliquesPerIncidence = 4;
constexpr std::uint64_t kCountedCliques = std::uint64_t{1} << 26;

struct TooManyIncidences {};

// The maximal cliques as one family over dense vertex ids, and the clique number ω. Throws
// TooManyIncidences once the incidences reach `incidence_budget`.
SetFamily maximal_clique_family(const Adjacency& graph, const DegeneracyOrder& order, std::uint32_t& clique_number,
                                std::uint64_t incidence_budget, const Interrupt& interrupt) {
    std::vector<std::uint32_t> offsets{0};
    std::vector<std::uint32_t> vertices;
    clique_number = 0;
    for_each_maximal_clique(graph, order, [&](std::span<const std::uint32_t> clique) {
        if (vertices.size() + clique.size() >= incidence_budget) throw TooManyIncidences{};
        checked_count(vertices.size() + clique.size(), "vertex incidences of maximal cliques");
        checked_count(offsets.size(), "maximal cliques");
        vertices.insert(vertices.end(), clique.begin(), clique.end());
        offsets.push_back(static_cast<std::uint32_t>(vertices.size()));
        clique_number = std::max(clique_number, static_cast<std::uint32_t>(clique.size()));
    }, interrupt);
    return make_set_family(offsets, vertices);
}

// Ascending labels of dense vertex ids, reusing `dense` as scratch.
std::vector<Vertex> labels_of(const Adjacency& graph, std::vector<std::uint32_t>& dense) {
    std::sort(dense.begin(), dense.end());
    std::vector<Vertex> labels(dense.size());
    std::transform(dense.begin(), dense.end(), labels.begin(), [&](std::uint32_t v) { return graph.vertices[v]; });
    return labels;
}

// One component per class of the sets taking part at level q: the union of its cliques' vertices.
// Only sets taking part are ever joined at or above q, so a class's members are exactly its cliques.
std::vector<std::vector<Vertex>> read_out(const Adjacency& graph, const SetFamily& family, std::size_t q,
                                          const Dsu& classes, std::vector<std::uint32_t>& stamp,
                                          std::uint32_t& next_stamp, std::vector<std::uint32_t>& covered,
                                          const Interrupt& interrupt) {
    std::vector<std::vector<Vertex>> components;
    for (std::uint32_t root = 0; root < family.at_least[q]; ++root) {
        if (!classes.is_root(root)) continue;
        const std::uint32_t mark = ++next_stamp;
        covered.clear();
        classes.for_each_member(root, [&](std::uint32_t member) {
            interrupt.tick();
            for (const std::uint32_t v : family.set(member)) {
                const std::uint32_t dense = family.vertex_label[v];
                if (stamp[dense] != mark) {
                    stamp[dense] = mark;
                    covered.push_back(dense);
                }
            }
        });
        components.push_back(labels_of(graph, covered));
    }
    return components;
}

}  // namespace

ComponentLevels find_all_q_connected_components(const Adjacency& graph, MaxQ max_q, const Interrupt& interrupt) {
    const std::uint32_t n = graph.vertex_count();
    if (n == 0) return {};
    const std::uint32_t bound = clique_size_bound(max_q, n);
    const DegeneracyOrder order = degeneracy_order(graph);
    const Adjacency oriented = orient_by_rank(graph, order.rank);

    // Every vertex lies in a maximal clique, and a maximal clique of k <= d + 1 vertices holds at most
    // k d / 2 of the m edges, so the incidences are at least max(n, 2m / d): few enough cliques below
    // K choose the walk without enumerating the maximal cliques.
    const std::uint64_t edges = graph.neighbours.size() / 2;
    const std::uint64_t fewest_incidences =
        std::max<std::uint64_t>(n, order.degeneracy == 0 ? 0 : 2 * edges / order.degeneracy);
    const std::uint64_t surely_walked = kCliquesPerIncidence * fewest_incidences;
    const std::uint64_t cliques =
        count_cliques_up_to(oriented, bound - 1, max_q ? std::max(kCountedCliques, surely_walked) : surely_walked, interrupt);
    if (cliques <= surely_walked) return levels_through_all_cliques(graph, bound, interrupt);
    std::uint64_t incidence_budget = ~std::uint64_t{0};
    if (max_q && cliques <= kCountedCliques) {
        incidence_budget = (cliques + kCliquesPerIncidence - 1) / kCliquesPerIncidence;
    }
    std::uint32_t clique_number = 0;
    SetFamily family;
    try {
        family = maximal_clique_family(graph, order, clique_number, incidence_budget, interrupt);
    } catch (const TooManyIncidences&) {
        return levels_through_all_cliques(graph, bound, interrupt);
    }
    if (!max_q) {
        const std::uint64_t cap = kCliquesPerIncidence * family.vertices.size();
        if (count_cliques_up_to(oriented, bound - 1, cap, interrupt) <= cap) {
            return levels_through_all_cliques(graph, bound, interrupt);
        }
    }
    const std::uint32_t top = std::min(bound, clique_number);
    ComponentLevels levels(top);

    // The levels below a bounded top come from the maximal cliques, the top one from its K-cliques.
    const std::size_t from_maximal = bound >= clique_number ? top : top - 1;
    std::vector<std::uint32_t> stamp(n, 0);
    std::uint32_t next_stamp = 0;  // one per component; components are fewer than maximal cliques
    std::vector<std::uint32_t> covered;
    join_overlapping_sets(family, from_maximal, [&](std::size_t q, Dsu& classes) {
        levels[q] = read_out(graph, family, q, classes, stamp, next_stamp, covered, interrupt);
    }, interrupt);

    if (from_maximal < top) {
        std::vector<std::vector<Vertex>>& components = levels[top - 1];
        for_each_clique_of_size(oriented, bound, [&](std::span<const std::uint32_t> clique) {
            covered.assign(clique.begin(), clique.end());
            components.push_back(labels_of(graph, covered));
        }, interrupt);
    }
    return levels;
}

ComponentLevels find_all_q_connected_components(std::span<const Edge> edges, MaxQ max_q, const Interrupt& interrupt) {
    return find_all_q_connected_components(make_adjacency(edges), max_q, interrupt);
}

}  // namespace facetry

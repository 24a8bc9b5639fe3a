#include "graph_q_components/q_connected_components.hpp"

#include <algorithm>
#include <utility>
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

// Route choice. Registering every clique of at most K vertices costs a few hash probes per clique; the
// maximal cliques cost their enumeration and the overlap engine over them, which is cheap where few
// maximal cliques share each edge and dear where many overlap heavily. Measured, maximal cliques per
// edge and the time of the maximal / registry route at K = 4: Holme–Kim n = 100k, 0.62, 0.44 / 1.09 s;
// G(1000, 30000), 1.06, 0.10 / 0.11 s; a Holme–Kim graph n = 5000, m = 30, 1.31, 2.9 / 1.4 s;
// G(500, 15000), 1.48, equal; email-Eu-core, 2.66, 0.65 / 0.52 s; G(200, 10000) at K = 5, 49.5,
// > 100 / 11.5 s. So the maximal cliques are enumerated first, and only on graphs with more than 1.2 of
// them per edge are the cliques up to K registered instead, when they are at most four per maximal-
// clique incidence (by their upper bound, or else a capped count). The enumeration gives up for the
// registry once its incidences exceed that upper bound (cliques_up_to_bound), which keeps graphs with
// exponentially many maximal cliques but few small ones (Moon–Moser) cheap.
constexpr std::uint64_t kCliquesPerIncidence = 4;
constexpr std::uint64_t kDenseCliques = 6, kDenseEdges = 5;  // more than 1.2 maximal cliques per edge

// Each clique of 1..k vertices is its earliest vertex with a subset of that vertex's later neighbours,
// so Σ_v Σ_{j < k} C(d⁺(v), j) bounds their number; saturated at 2^62. O(n k).
std::uint64_t cliques_up_to_bound(const Adjacency& later, std::uint32_t k) {
    constexpr double kSaturated = 4.6e18;
    double total = 0;
    for (std::uint32_t v = 0; v < later.vertex_count() && total < kSaturated; ++v) {
        const auto d = static_cast<double>(later.neighbours_of(v).size());
        double subsets = 1;  // C(d, j)
        for (std::uint32_t j = 0; j < k && subsets >= 1 && total < kSaturated; ++j) {
            total += subsets;
            subsets = subsets * (d - j) / (j + 1);
        }
    }
    return total < kSaturated ? static_cast<std::uint64_t>(total) : static_cast<std::uint64_t>(kSaturated);
}

struct TooManyIncidences {};

// The maximal cliques over dense vertex ids, in the layout make_set_family takes.
struct MaximalCliqueList {
    std::vector<std::uint32_t> offsets{0};
    std::vector<std::uint32_t> vertices;
    std::uint32_t clique_number = 0;  // ω

    std::uint64_t count() const { return offsets.size() - 1; }
};

// Throws TooManyIncidences once the incidences exceed `incidence_budget`.
MaximalCliqueList maximal_cliques_of(const Adjacency& graph, const DegeneracyOrder& order, const Adjacency& later,
                                     std::uint64_t incidence_budget, const Interrupt& interrupt) {
    MaximalCliqueList cliques;
    const Adjacency earlier = orient_by_rank(graph, order.rank, Toward::earlier);
    for_each_maximal_clique(earlier, later, [&](std::span<const std::uint32_t> clique) {
        const std::size_t incidences = cliques.vertices.size() + clique.size();
        if (incidences > incidence_budget) throw TooManyIncidences{};
        checked_count(incidences, "vertex incidences of maximal cliques");
        checked_count(cliques.offsets.size(), "maximal cliques");
        cliques.vertices.insert(cliques.vertices.end(), clique.begin(), clique.end());
        cliques.offsets.push_back(static_cast<std::uint32_t>(incidences));
        cliques.clique_number = std::max(cliques.clique_number, static_cast<std::uint32_t>(clique.size()));
    }, interrupt);
    return cliques;
}

// The labels of ascending dense ids, at the length they need.
std::vector<Vertex> labels_of(const Adjacency& graph, std::span<const std::uint32_t> ascending) {
    std::vector<Vertex> labels(ascending.size());
    std::transform(ascending.begin(), ascending.end(), labels.begin(),
                   [&](std::uint32_t v) { return graph.vertices[v]; });
    return labels;
}

// One component per class of the maximal cliques taking part at level q: the union of its cliques'
// vertices. Only sets taking part are ever joined at or above q, so a class's members are exactly its
// cliques. A class of one clique (most of them at the higher levels of a sparse graph) is that clique,
// read ascending from the enumeration's list; a larger one is gathered with a stamp per vertex and
// sorted. O(incidences of the level's cliques + Σ c log c over the larger classes).
class ComponentReader {
public:
    ComponentReader(const Adjacency& graph, const SetFamily& family, const MaximalCliqueList& cliques)
        : graph_(graph), family_(family), cliques_(cliques), stamp_(graph.vertex_count(), 0) {}

    std::vector<std::vector<Vertex>> level(std::size_t q, const Dsu& classes, const Interrupt& interrupt) {
        std::vector<std::vector<Vertex>> components;
        for (std::uint32_t root = 0; root < family_.at_least[q]; ++root) {
            if (!classes.is_root(root)) continue;
            interrupt.tick();
            if (classes.size[root] == 1) {
                const std::uint32_t input = family_.input_index[root];
                components.push_back(labels_of(graph_, {cliques_.vertices.data() + cliques_.offsets[input],
                                                        cliques_.vertices.data() + cliques_.offsets[input + 1]}));
                continue;
            }
            const std::uint32_t mark = ++next_stamp_;  // one per class; classes are fewer than cliques
            covered_.clear();
            classes.for_each_member(root, [&](std::uint32_t member) {
                interrupt.tick();
                for (const std::uint32_t v : family_.set(member)) {
                    const std::uint32_t dense = family_.vertex_label[v];
                    if (stamp_[dense] != mark) {
                        stamp_[dense] = mark;
                        covered_.push_back(dense);
                    }
                }
            });
            std::sort(covered_.begin(), covered_.end());
            components.push_back(labels_of(graph_, covered_));
        }
        return components;
    }

private:
    const Adjacency& graph_;
    const SetFamily& family_;
    const MaximalCliqueList& cliques_;
    std::vector<std::uint32_t> stamp_;
    std::uint32_t next_stamp_ = 0;
    std::vector<std::uint32_t> covered_;
};

}  // namespace

ComponentLevels find_all_q_connected_components(const Adjacency& graph, MaxQ max_q, const Interrupt& interrupt,
                                                GraphRoute route) {
    const std::uint32_t n = graph.vertex_count();
    if (n == 0) return {};
    const std::uint32_t bound = clique_size_bound(max_q, n);
    if (route == GraphRoute::all_cliques) return levels_through_all_cliques(graph, bound, interrupt);
    const DegeneracyOrder order = degeneracy_order(graph);
    const Adjacency oriented = orient_by_rank(graph, order.rank);
    const bool by_cost = route == GraphRoute::by_cost;

    const std::uint64_t most_cliques = by_cost ? cliques_up_to_bound(oriented, bound) : ~std::uint64_t{0};
    MaximalCliqueList maximal;
    try {
        maximal = maximal_cliques_of(graph, order, oriented, most_cliques, interrupt);
    } catch (const TooManyIncidences&) {
        return levels_through_all_cliques(graph, bound, interrupt);
    }
    const std::uint64_t edges = graph.neighbours.size() / 2;
    if (by_cost && maximal.count() * kDenseEdges > kDenseCliques * edges) {
        const std::uint64_t cap = kCliquesPerIncidence * maximal.vertices.size();
        if (most_cliques <= cap || count_cliques_up_to(oriented, bound, cap, interrupt) <= cap) {
            return levels_through_all_cliques(graph, bound, interrupt);
        }
    }
    const std::uint32_t clique_number = maximal.clique_number;
    const SetFamily family = make_set_family(maximal.offsets, maximal.vertices);
    const std::uint32_t top = std::min(bound, clique_number);
    ComponentLevels levels(top);

    // The levels below a bounded top come from the maximal cliques, the top one from its K-cliques.
    const std::size_t from_maximal = bound >= clique_number ? top : top - 1;
    ComponentReader reader(graph, family, maximal);
    join_overlapping_sets(family, from_maximal, [&](std::size_t q, Dsu& classes) {
        levels[q] = reader.level(q, classes, interrupt);
    }, interrupt);

    if (from_maximal < top) {
        std::vector<std::vector<Vertex>>& components = levels[top - 1];
        std::vector<std::uint32_t> ascending;
        for_each_clique_of_size(oriented, bound, [&](std::span<const std::uint32_t> clique) {
            ascending.assign(clique.begin(), clique.end());
            std::sort(ascending.begin(), ascending.end());
            components.push_back(labels_of(graph, ascending));
        }, interrupt);
    }
    return levels;
}

GraphComponentLevels find_all_q_connected_components(std::span<const Edge> edges, MaxQ max_q,
                                                     const Interrupt& interrupt) {
    Adjacency graph = make_adjacency(edges);
    ComponentLevels levels = find_all_q_connected_components(graph, max_q, interrupt);
    return {std::move(graph.vertices), std::move(levels)};
}

}  // namespace facetry

#include "graph_q_components/q_connected_components.hpp"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "graph_q_components/clique_listing.hpp"
#include "graph_q_components/degeneracy.hpp"
#include "graph_q_components/levels_through_all_cliques.hpp"
#include "graph_q_components/maximal_cliques.hpp"
#include "graph_q_components/root_blocks.hpp"
#include "lib/class_readout.hpp"
#include "lib/dsu.hpp"
#include "lib/overlap_levels.hpp"
#include "lib/set_family.hpp"
#include "lib/short_sort.hpp"
#include "lib/size_limit.hpp"
#include "lib/tuning.hpp"
#include "lib/worker_threads.hpp"

namespace facetry {

namespace {

// Route choice. Walking every clique of at most K vertices costs a few Dsu steps per clique; the
// maximal cliques cost their vertex incidences and the overlap engine over them, and when K < ω both
// routes list the K-cliques for the top level (when K = ω they are maximal cliques, counted among the
// incidences). So what the walk adds is its cliques of fewer than K vertices, and the cliques up to K
// are walked when those below K are at most cliques_per_incidence (4) per incidence (GraphTuning).
// With a bound they are counted first (a cap of counted_cliques keeps the count cheap, and it lists
// only the cliques of K - 2 vertices) and the enumeration gives up at the budget this sets, which
// keeps graphs with exponentially many maximal cliques but few small ones (Moon–Moser) cheap; without
// one, the count follows the enumeration, capped by the incidences it found. Both first ask a count
// capped by a lower bound on the incidences, which settles sparse graphs without the enumeration.
struct TooManyIncidences {};

// The maximal cliques over dense vertex ids, in the layout make_set_family takes.
struct MaximalCliqueList {
    std::vector<std::uint32_t> offsets{0};
    std::vector<std::uint32_t> vertices;
    std::uint32_t clique_number = 0;  // ω
    // A lower bound on the cliques of fewer than `small_below` vertices: per vertex v, the subsets
    // through v of the largest maximal clique whose earliest vertex is v. Cliques with different
    // earliest vertices differ, so the bounds add up (saturating at 2^63).
    std::uint64_t small_cliques_at_least = 0;
};

// a + b for a, b <= 2^63, saturating at 2^63.
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kMost = std::uint64_t{1} << 63;
    return a >= kMost - b ? kMost : a + b;
}

// The maximal cliques whose earliest rank lies in first..last-1, each as ascending dense ids, added to
// `cliques` (whose offsets start from 0). `incidences` counts the incidences of every block so far; it
// throws TooManyIncidences once they exceed `incidence_budget`, and SizeLimitExceeded past 32 bits.
void add_maximal_cliques(const RankedGraph& ranked, const Adjacency& earlier, std::uint32_t first, std::uint32_t last,
                         std::atomic<std::uint64_t>& incidences, std::uint64_t incidence_budget,
                         std::uint32_t small_below, MaximalCliqueList& cliques, const Interrupt& interrupt) {
    // The searches go by earliest vertex: each one's largest clique is added when the next starts.
    std::uint32_t earliest = first, largest_from_earliest = 0;
    const auto add_subsets_through_earliest = [&] {
        const std::uint32_t size = std::min(largest_from_earliest, small_below - 1);
        if (size == 0) return;
        const std::uint64_t subsets = size > 63 ? std::uint64_t{1} << 63 : std::uint64_t{1} << (size - 1);
        cliques.small_cliques_at_least = saturating_sum(cliques.small_cliques_at_least, subsets);
    };
    for_each_maximal_clique_from(earlier, ranked.later, first, last, [&](std::span<const std::uint32_t> clique) {
        if (clique.front() != earliest) {
            add_subsets_through_earliest();
            earliest = clique.front();
            largest_from_earliest = 0;
        }
        largest_from_earliest = std::max(largest_from_earliest, static_cast<std::uint32_t>(clique.size()));
        const std::uint64_t so_far = incidences.fetch_add(clique.size(), std::memory_order_relaxed) + clique.size();
        if (so_far > incidence_budget) throw TooManyIncidences{};
        checked_count(so_far, "vertex incidences of maximal cliques");
        const std::size_t at = cliques.vertices.size();
        for (const std::uint32_t r : clique) cliques.vertices.push_back(ranked.dense_of_rank[r]);
        std::sort(cliques.vertices.begin() + static_cast<std::ptrdiff_t>(at), cliques.vertices.end());
        cliques.offsets.push_back(static_cast<std::uint32_t>(cliques.vertices.size()));
        cliques.clique_number = std::max(cliques.clique_number, static_cast<std::uint32_t>(clique.size()));
    }, interrupt);
    add_subsets_through_earliest();
}

// Every maximal clique, in ascending order of earliest rank, whatever the thread count: the roots'
// blocks are enumerated on worker threads and concatenated in block order. The clique count needs no
// check of its own, as it never exceeds the incidences.
MaximalCliqueList maximal_cliques_of(const RankedGraph& ranked, std::uint64_t incidence_budget,
                                     std::uint32_t small_below, const Interrupt& interrupt) {
    const Adjacency earlier = reverse_orientation(ranked.later);
    const WorkBlocks blocks = root_blocks(ranked.later);
    std::vector<MaximalCliqueList> found(blocks.count());
    std::atomic<std::uint64_t> incidences{0};
    run_blocks(blocks.count(), blocks.threads, interrupt, [&](std::size_t b, const Interrupt& block_interrupt) {
        add_maximal_cliques(ranked, earlier, blocks.starts[b], blocks.starts[b + 1], incidences, incidence_budget,
                            small_below, found[b], block_interrupt);
    });
    if (found.size() == 1) return std::move(found.front());
    MaximalCliqueList cliques;
    std::size_t count = 0;
    for (const MaximalCliqueList& block : found) count += block.offsets.size() - 1;
    cliques.offsets.reserve(count + 1);
    cliques.vertices.reserve(static_cast<std::size_t>(incidences.load(std::memory_order_relaxed)));  // checked below 2^32
    for (MaximalCliqueList& block : found) {
        interrupt.tick();
        const auto base = static_cast<std::uint32_t>(cliques.vertices.size());
        for (std::size_t c = 1; c < block.offsets.size(); ++c) cliques.offsets.push_back(base + block.offsets[c]);
        cliques.vertices.insert(cliques.vertices.end(), block.vertices.begin(), block.vertices.end());
        cliques.clique_number = std::max(cliques.clique_number, block.clique_number);
        cliques.small_cliques_at_least =
            saturating_sum(cliques.small_cliques_at_least, block.small_cliques_at_least);
        block = {};
    }
    return cliques;
}

// A lower bound on the vertex incidences of the maximal cliques, O(n). The maximal cliques through v
// cover its edges, and each holds at most core(v) of them, as a clique of k vertices lies in the
// (k - 1)-core; an isolated vertex is a maximal clique of its own. So v lies in at least
// ceil(deg(v) / core(v)) of them. This is never below max(n, 2m / d), and above it where the degrees
// spread.
std::uint64_t fewest_incidences(const Adjacency& graph, const DegeneracyOrder& order) {
    std::uint64_t incidences = 0;
    for (std::uint32_t v = 0; v < graph.vertex_count(); ++v) {
        const std::uint64_t degree = graph.neighbours_of(v).size();
        const std::uint64_t core = order.core[v];
        incidences += degree == 0 ? 1 : (degree + core - 1) / core;
    }
    return incidences;
}

// One component per class of the maximal cliques taking part at level q: the union of its cliques'
// vertices. Only sets taking part are ever joined at or above q, so a class's members are exactly its
// cliques. A class of one clique (most of them at the higher levels of a sparse graph) is that clique,
// read ascending from the enumeration's list; a larger one goes through the class read-out.
FlatComponents<Vertex> read_level(const Adjacency& graph, const SetFamily& family, const MaximalCliqueList& cliques,
                                  std::size_t q, const Dsu& classes, ClassReadout& readout, const Interrupt& interrupt) {
    FlatComponents<Vertex> components;
    for (std::uint32_t root = 0; root < family.at_least[q]; ++root) {
        if (!classes.is_root(root)) continue;
        interrupt.tick();
        if (classes.size[root] == 1) {
            const std::uint32_t input = family.input_index[root];
            for (std::uint32_t k = cliques.offsets[input]; k < cliques.offsets[input + 1]; ++k) {
                components.members.push_back(graph.vertices[cliques.vertices[k]]);
            }
            components.close_component();
            continue;
        }
        readout.add_class(classes, root, [&](std::uint32_t member, auto&& visit) {
            for (const std::uint32_t v : family.set(member)) visit(family.vertex_label[v]);
        }, [&](std::uint32_t dense) { return graph.vertices[dense]; }, components, interrupt);
    }
    return components;
}

// The plan as far as it is known before the maximal cliques are enumerated: the walk, or the
// maximal cliques within an incidence budget; `faces` receives the cliques of fewer than K vertices
// when they were counted.
GraphPlan plan_graph(const Adjacency& graph, const DegeneracyOrder& order, const RankedGraph& ranked,
                     std::uint32_t bound, CliqueCount& faces, const Interrupt& interrupt) {
    const GraphTuning& t = tuning().graph;
    GraphPlan plan;
    if (t.route) {
        plan.route = *t.route;
        return plan;
    }
    // A bound above the degeneracy d is no bound: no clique has more than d + 1 vertices.
    const bool bounded = bound <= order.degeneracy;
    const std::uint64_t surely_walked = t.cliques_per_incidence * fewest_incidences(graph, order);
    const std::uint64_t cap = bounded ? std::max(t.counted_cliques, surely_walked) : surely_walked;
    faces = count_cliques_up_to(ranked.later, bound - 1, cap, interrupt);
    plan.counted_cliques = faces.total;
    if (faces.total <= surely_walked) {
        plan.route = GraphRoute::all_cliques;
    } else if (bounded && faces.total <= t.counted_cliques) {
        const std::uint64_t per = std::max<std::uint64_t>(t.cliques_per_incidence, 1);
        plan.incidence_budget = (faces.total + per - 1) / per;
    }
    return plan;
}

// Without a bound, once the maximal cliques are known: whether the cliques of fewer than K vertices
// are few enough next to their incidences for the walk after all. The enumeration's own lower bound
// spares the count where it is already past the cap (a graph with a large clique).
bool walk_after_enumeration(const RankedGraph& ranked, const MaximalCliqueList& maximal, std::uint32_t bound,
                            CliqueCount& faces, GraphPlan& plan, const Interrupt& interrupt) {
    const std::uint64_t cap = tuning().graph.cliques_per_incidence * maximal.vertices.size();
    if (maximal.small_cliques_at_least > cap) return false;
    faces = count_cliques_up_to(ranked.later, bound - 1, cap, interrupt);
    plan.counted_cliques = faces.total;
    return faces.total <= cap;
}

// The k-cliques (k >= 1), one component each, its labels ascending, in ascending order of earliest
// rank whatever the thread count: listed per block of roots on worker threads and concatenated in block
// order. One block is counted first (the count costs the listing of the (k - 1)-cliques over bit rows),
// so that it is allocated once.
FlatComponents<Vertex> cliques_as_components(const Adjacency& oriented, std::uint32_t k, const Interrupt& interrupt) {
    const WorkBlocks blocks = root_blocks(oriented);
    std::vector<std::vector<Vertex>> members(blocks.count());
    if (blocks.count() == 1) {
        const CliqueCount counted = count_cliques_up_to(oriented, k, ~std::uint64_t{0} - 1, interrupt);
        const std::uint64_t count = counted.by_size.size() == k ? counted.by_size.back() : 0;
        if (count <= members[0].max_size() / k) members[0].reserve(static_cast<std::size_t>(count) * k);
    }
    run_blocks(blocks.count(), blocks.threads, interrupt, [&](std::size_t b, const Interrupt& block_interrupt) {
        std::vector<Vertex>& labels = members[b];
        for_each_clique_of_size_from(oriented, k, blocks.starts[b], blocks.starts[b + 1],
                                     [&](std::span<const std::uint32_t> clique) {
            const std::size_t first = labels.size();
            for (const std::uint32_t r : clique) labels.push_back(oriented.vertices[r]);
            sort_ascending(std::span<Vertex>(labels).subspan(first));
        }, block_interrupt);
    });
    FlatComponents<Vertex> components;
    if (members.size() == 1) {
        components.members = std::move(members.front());
    } else {
        std::size_t total = 0;
        for (const std::vector<Vertex>& block : members) total += block.size();
        components.members.reserve(total);
        for (std::vector<Vertex>& block : members) {
            interrupt.tick();
            components.members.insert(components.members.end(), block.begin(), block.end());
            block = {};
        }
    }
    components.ends.reserve(components.members.size() / k);
    for (std::size_t end = k; end <= components.members.size(); end += k) components.ends.push_back(end);
    return components;
}

}  // namespace

ComponentLevels find_all_q_connected_components(const Adjacency& graph, CliqueBound max_q, const Interrupt& interrupt) {
    const std::uint32_t n = graph.vertex_count();
    if (n == 0) return {};
    const std::uint32_t bound = clique_size_bound(max_q, n);
    if (tuning().graph.route == GraphRoute::all_cliques) {
        GraphPlan forced;
        forced.route = GraphRoute::all_cliques;
        log_plan(forced);
        return levels_through_all_cliques(graph, bound, interrupt);
    }
    const DegeneracyOrder order = degeneracy_order(graph);
    const RankedGraph ranked = rank_by_degeneracy(graph, order, interrupt);
    const Adjacency& oriented = ranked.later;

    CliqueCount faces;  // the cliques of fewer than K vertices, by size
    GraphPlan plan = plan_graph(graph, order, ranked, bound, faces, interrupt);
    const auto walk = [&] {
        plan.route = GraphRoute::all_cliques;
        log_plan(plan);
        return levels_through_all_cliques(ranked, faces.by_size, bound, interrupt);
    };
    if (plan.route == GraphRoute::all_cliques) return walk();
    MaximalCliqueList maximal;
    try {
        maximal = maximal_cliques_of(ranked, plan.incidence_budget.value_or(~std::uint64_t{0}), bound, interrupt);
    } catch (const TooManyIncidences&) {  // the count was complete: it is below the cap
        plan.over_budget = true;
        return walk();
    }
    if (!tuning().graph.route && bound > order.degeneracy &&
        walk_after_enumeration(ranked, maximal, bound, faces, plan, interrupt)) {
        return walk();
    }
    log_plan(plan);
    const std::uint32_t clique_number = maximal.clique_number;
    const SetFamily family = make_set_family(maximal.offsets, maximal.vertices);
    const std::uint32_t top = std::min(bound, clique_number);
    ComponentLevels levels(top);

    // The levels below a bounded top come from the maximal cliques, the top one from its K-cliques.
    const std::size_t from_maximal = bound >= clique_number ? top : top - 1;
    ClassReadout readout(n);
    join_overlapping_sets(family, from_maximal, [&](std::size_t q, Dsu& classes) {
        levels[q] = read_level(graph, family, maximal, q, classes, readout, interrupt);
    }, interrupt);

    if (from_maximal < top) levels[top - 1] = cliques_as_components(oriented, bound, interrupt);
    return levels;
}

GraphComponentLevels find_all_q_connected_components(std::span<const Edge> edges, CliqueBound max_q,
                                                     const Interrupt& interrupt) {
    Adjacency graph = make_adjacency(edges);
    ComponentLevels levels = find_all_q_connected_components(graph, max_q, interrupt);
    return {std::move(graph.vertices), std::move(levels)};
}

}  // namespace facetry

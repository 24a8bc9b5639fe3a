#include "lib/overlap_levels.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "lib/overlap_bit_counts.hpp"
#include "lib/overlap_containers.hpp"
#include "lib/overlap_kernels.hpp"
#include "lib/overlap_low_levels.hpp"
#include "lib/overlap_pairwise.hpp"
#include "lib/overlap_top_down.hpp"
#include "lib/overlap_vertex_pairs.hpp"
#include "lib/tuning.hpp"

namespace facetry {
namespace {

// The route for the levels >= 2. Meeting every overlapping pair once beats the top-down passes unless
// the pairs far outnumber the incidences I (dense families, where the passes' filters and early
// merges pay off): with W the pairs that the prefix walk meets (pairs_met_by_prefixes), the passes
// when W > pairs_per_incidence · I, or W > pairs_per_incidence_when_popular · I where the 64 most
// frequent vertices hold popular_quarters / 4 of the incidences (there the passes' bound is exact and
// most pairs met cost one popcount). Otherwise the cheapest of three ways to meet the pairs, by
// weighted work: the walk, walk_step_cost · W; the bit counts, which add up 64 sets a word whatever
// the vertices' popularity but every set against every later one, bit_word_cost · words, when their
// rows take at most bit_row_words_per_incidence · I words; the vertex pairs, which skip the pairs
// sharing one vertex but meet a pair sharing c vertices about C(c, 2) times, vertex_pair_cost ·
// (entries + walk_steps_per_meeting · meetings). docs/design.rst gives the benchmarks behind the
// constants (OverlapTuning).
OverlapRoute route_by_cost(const SetFamily& family, const OverlapTuning& t, const Interrupt& interrupt) {
    const std::uint64_t walk = pairs_met_by_prefixes(family, interrupt);
    const std::uint64_t incidences = family.vertices.size();
    if (walk > t.pairs_per_incidence * incidences) return OverlapRoute::top_down;
    if (walk > t.pairs_per_incidence_when_popular * incidences &&
        4 * popular_incidences(family, interrupt) >= t.popular_quarters * incidences) {
        return OverlapRoute::top_down;
    }
    OverlapRoute best = OverlapRoute::pairwise;
    std::uint64_t best_cost = walk * t.walk_step_cost;
    if (bit_count_memory_words(family) <= t.bit_row_words_per_incidence * incidences) {
        const std::uint64_t bits = bit_count_words(family) * t.bit_word_cost;
        if (bits < best_cost) {
            best = OverlapRoute::bit_counts;
            best_cost = bits;
        }
    }
    // At or above this many entries the vertex pairs cannot be the cheaper route.
    const std::uint64_t cost = std::max<std::uint64_t>(t.vertex_pair_cost, 1);
    const std::uint64_t losing_entries = (best_cost + cost - 1) / cost;
    const VertexPairWork pairs = vertex_pair_work(family, losing_entries, interrupt);
    if ((pairs.entries + pairs.meetings * t.walk_steps_per_meeting) * t.vertex_pair_cost < best_cost) {
        return OverlapRoute::vertex_pairs;
    }
    return best;
}

// Σ |s|² over the sets of >= 3 vertices, O(n).
std::uint64_t squared_sizes(const SetFamily& family) {
    std::uint64_t total = 0;
    const std::uint32_t count = family.at_least.size() > 2 ? family.at_least[2] : 0;
    for (std::uint32_t s = 0; s < count; ++s) total += std::uint64_t{family.size_of(s)} * family.size_of(s);
    return total;
}

// The route and the containers for the family the levels are joined on (the sets or their kernels).
// The sets inside others are left out of the routes that meet each pair once, and, where the sets
// are large, out of the passes and level 1, which cost a square of the set sizes (a nested chain,
// faces listed with their simplices).
void plan_route(const SetFamily& family, std::size_t level_count, OverlapPlan& plan, const Interrupt& interrupt) {
    const OverlapTuning& t = tuning().overlap;
    if (level_count <= 2) {
        plan.route = OverlapRoute::top_down;  // levels 0 and 1 only: their direct joins
    } else {
        plan.route = t.route ? *t.route : route_by_cost(family, t, interrupt);
    }
    plan.containers = plan.route == OverlapRoute::pairwise || plan.route == OverlapRoute::bit_counts ||
                      t.containers.value_or(false) ||
                      squared_sizes(family) > t.squared_sizes_per_incidence * family.vertices.size();
}

void join_sets(const SetFamily& family, std::size_t level_count,
               const std::function<void(std::size_t q, Dsu& classes)>& read_level, const Interrupt& interrupt,
               OverlapPlan plan) {
    plan_route(family, level_count, plan, interrupt);
    log_plan(plan);
    const OverlapRoute route = plan.route;
    Dsu classes(family.count());
    // The routes that meet each pair once join it at all its levels, each level in its own Dsu.
    const std::size_t lowest = route == OverlapRoute::vertex_pairs ? 1 : 2;
    std::vector<std::uint32_t> container;
    if (plan.containers) container = containers_of(family, interrupt);
    std::vector<Dsu> by_level;
    if (route != OverlapRoute::top_down) {
        by_level.reserve(level_count);
        // A pair joined at level q has two sets of q + 1 vertices or more: a level where fewer take part
        // has nothing to join and no Dsu (one simplex of 100k vertices has 100k such levels).
        for (std::size_t q = 0; q < level_count; ++q) {
            by_level.emplace_back(q >= lowest && family.at_least[q] >= 2 ? family.at_least[q] : 0);
        }
        if (route == OverlapRoute::pairwise) link_pairs_by_shared_count(family, by_level, interrupt, container);
        if (route == OverlapRoute::bit_counts) link_by_bit_counts(family, by_level, interrupt, container);
        if (route == OverlapRoute::vertex_pairs) link_by_vertex_pairs(family, by_level, interrupt);
    }
    TopDownPasses pass(family, classes, interrupt, container);
    // The passes start at the family's top even when fewer levels are read: what they join above is
    // joined below as well, and it spares the lower passes those pairs.
    for (std::size_t q = route != OverlapRoute::top_down ? level_count : family.at_least.size(); q-- > 0;) {
        if (q >= lowest && route != OverlapRoute::top_down) {
            // A root stands for its class: only the other members have a join to bring over.
            for (std::uint32_t s = 0; s < by_level[q].element_count(); ++s) {
                if (!by_level[q].is_root(s)) classes.unite(s, by_level[q].find(s));
            }
            by_level[q] = Dsu();
        } else if (q >= 2 && family.at_least[q] >= 2) {
            pass.join_sharing(static_cast<std::uint32_t>(q + 1), family.at_least[q]);
        }
        if (q == 1 && lowest == 2) link_pairs_sharing_two_vertices(family, classes, interrupt, container);
        if (q == 0) link_shared_vertices(family, classes, interrupt);
        if (q < level_count) read_level(q, classes);
    }
}

// The levels of `family` from those of its kernels: at level q each set whose kernel has at least q + 1
// vertices joins a twin of its kernel's class root, and the others join nothing.
void join_through_kernels(const SetFamily& family, const Kernels& kernels, std::size_t level_count,
                          const std::function<void(std::size_t q, Dsu& classes)>& read_level,
                          const Interrupt& interrupt) {
    Dsu classes(family.count());
    const SetFamily& of_kernels = kernels.family;
    const std::size_t kernel_levels = std::min(level_count, of_kernels.at_least.size());
    for (std::size_t q = level_count; q-- > kernel_levels;) read_level(q, classes);
    OverlapPlan plan;
    plan.kernels = true;
    if (kernel_levels == 0) {
        log_plan(plan);
        return;
    }
    join_sets(of_kernels, kernel_levels, [&](std::size_t q, Dsu& kernel_classes) {
        for (std::uint32_t s = 0; s < family.at_least[q]; ++s) {
            const std::uint32_t kernel = kernels.of_set[s];
            if (kernel < of_kernels.at_least[q]) classes.unite(kernels.twin_of[kernel_classes.find(kernel)], s);
            interrupt.tick();
        }
        read_level(q, classes);
    }, interrupt, plan);
}

}  // namespace

// The plan comes first: kernels or not, then, on the family that choice gives, the route and the
// containers; then it is carried out.
void join_overlapping_sets(const SetFamily& family, std::size_t level_count,
                           const std::function<void(std::size_t q, Dsu& classes)>& read_level,
                           const Interrupt& interrupt) {
    if (const std::optional<Kernels> kernels = kernels_worth_joining(family, interrupt)) {
        join_through_kernels(family, *kernels, level_count, read_level, interrupt);
    } else {
        join_sets(family, level_count, read_level, interrupt, OverlapPlan{});
    }
}

}  // namespace facetry

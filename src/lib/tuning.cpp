#include "lib/tuning.hpp"

#include <limits>

namespace facetry {
namespace {

const char* name_of(GraphRoute route) {
    return route == GraphRoute::all_cliques ? "all_cliques" : "maximal_cliques";
}

const char* name_of(OverlapRoute route) {
    switch (route) {
        case OverlapRoute::pairwise: return "pairwise";
        case OverlapRoute::bit_counts: return "bit_counts";
        case OverlapRoute::vertex_pairs: return "vertex_pairs";
        case OverlapRoute::top_down: break;
    }
    return "top_down";
}

}  // namespace

std::string describe(const GraphPlan& plan) {
    std::string text = std::string("graph: ") + name_of(plan.route);
    if (plan.counted_cliques) text += " counted=" + std::to_string(*plan.counted_cliques);
    if (plan.incidence_budget) text += " budget=" + std::to_string(*plan.incidence_budget);
    if (plan.over_budget) text += " over_budget";
    return text;
}

std::string describe(const OverlapPlan& plan) {
    std::string text = "overlap:";
    if (plan.kernels) text += " kernels";
    text += std::string(" route=") + name_of(plan.route);
    if (plan.containers) text += " containers";
    return text;
}

std::string describe(const PlanLog& log) {
    std::string text;
    for (const GraphPlan& plan : log.graph) text += describe(plan) + "\n";
    for (const OverlapPlan& plan : log.overlap) text += describe(plan) + "\n";
    return text;
}

Tuning extreme_tuning(bool high) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max() / 1024;  // products stay in range
    Tuning t;
    GraphTuning& g = t.graph;
    g.cliques_per_incidence = high ? kMost : 0;
    g.counted_cliques = high ? kMost : 0;
    OverlapTuning& o = t.overlap;
    o.kernel_private_share = high ? kMost : 0;
    o.pairs_per_incidence = o.pairs_per_incidence_when_popular = high ? kMost : 0;
    o.popular_quarters = high ? 4 : 0;
    o.walk_steps_per_meeting = high ? 1024 : 0;
    o.bit_row_words_per_incidence = high ? kMost : 0;
    o.squared_sizes_per_incidence = high ? kMost : 0;
    o.direct_scatter_vertices = high ? std::numeric_limits<std::uint32_t>::max() : 0;
    NumberingTuning& n = t.numbering;
    n.label_table_spread = high ? 64 : 0;
    n.radix_sort_from = high ? std::numeric_limits<std::size_t>::max() : 0;
    CliqueTuning& c = t.cliques;
    c.listed_candidates = high ? std::numeric_limits<std::size_t>::max() : 0;
    c.pairwise_links_up_to = high ? std::numeric_limits<std::size_t>::max() : 0;
    return t;
}

}  // namespace facetry

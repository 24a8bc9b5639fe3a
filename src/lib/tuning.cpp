#include "lib/tuning.hpp"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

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

// A threshold of `tuning` by its name, for parse_tuning.
void set_threshold(Tuning& tuning, std::string_view name, std::uint64_t value) {
    const auto narrow = [&](auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        if (value > std::numeric_limits<T>::max()) throw std::invalid_argument("tuning: value out of range for " + std::string(name));
        field = static_cast<T>(value);
    };
    GraphTuning& g = tuning.graph;
    OverlapTuning& o = tuning.overlap;
    NumberingTuning& n = tuning.numbering;
    CliqueTuning& c = tuning.cliques;
    ThreadTuning& t = tuning.threads;
    if (name == "graph.cliques_per_incidence") return narrow(g.cliques_per_incidence);
    if (name == "graph.counted_cliques") return narrow(g.counted_cliques);
    if (name == "overlap.kernel_private_share") return narrow(o.kernel_private_share);
    if (name == "overlap.pairs_per_incidence") return narrow(o.pairs_per_incidence);
    if (name == "overlap.pairs_per_incidence_when_popular") return narrow(o.pairs_per_incidence_when_popular);
    if (name == "overlap.popular_quarters") return narrow(o.popular_quarters);
    if (name == "overlap.walk_step_cost") return narrow(o.walk_step_cost);
    if (name == "overlap.vertex_pair_cost") return narrow(o.vertex_pair_cost);
    if (name == "overlap.bit_word_cost") return narrow(o.bit_word_cost);
    if (name == "overlap.walk_steps_per_meeting") return narrow(o.walk_steps_per_meeting);
    if (name == "overlap.bit_row_words_per_incidence") return narrow(o.bit_row_words_per_incidence);
    if (name == "overlap.squared_sizes_per_incidence") return narrow(o.squared_sizes_per_incidence);
    if (name == "overlap.direct_scatter_vertices") return narrow(o.direct_scatter_vertices);
    if (name == "numbering.label_table_spread") return narrow(n.label_table_spread);
    if (name == "numbering.radix_sort_from") return narrow(n.radix_sort_from);
    if (name == "cliques.listed_candidates") return narrow(c.listed_candidates);
    if (name == "cliques.pairwise_links_up_to") return narrow(c.pairwise_links_up_to);
    if (name == "threads.count") return narrow(t.count);
    if (name == "threads.work_per_thread") return narrow(t.work_per_thread);
    throw std::invalid_argument("tuning: no setting " + std::string(name));
}

template <class Choice, std::size_t N>
Choice choice_of(std::string_view name, std::string_view value, const std::pair<const char*, Choice> (&choices)[N]) {
    for (const auto& [text, choice] : choices) {
        if (value == text) return choice;
    }
    throw std::invalid_argument("tuning: " + std::string(name) + " cannot be " + std::string(value));
}

}  // namespace

Tuning parse_tuning(std::string_view settings) {
    Tuning tuning;
    while (!settings.empty()) {
        const std::size_t comma = settings.find(',');
        const std::string_view setting = settings.substr(0, comma);
        settings = comma == std::string_view::npos ? std::string_view{} : settings.substr(comma + 1);
        const std::size_t equals = setting.find('=');
        if (equals == std::string_view::npos) throw std::invalid_argument("tuning: no value in " + std::string(setting));
        const std::string_view name = setting.substr(0, equals), value = setting.substr(equals + 1);
        static constexpr std::pair<const char*, bool> kSwitches[] = {{"0", false}, {"1", true}};
        if (name == "extreme") {
            static constexpr std::pair<const char*, bool> kExtremes[] = {{"low", false}, {"high", true}};
            const bool high = choice_of(name, value, kExtremes);
            const Tuning extreme = extreme_tuning(high);
            tuning.graph = {extreme.graph.cliques_per_incidence, extreme.graph.counted_cliques, tuning.graph.route};
            const OverlapTuning forced = tuning.overlap;
            tuning.overlap = extreme.overlap;
            tuning.overlap.kernels = forced.kernels;
            tuning.overlap.route = forced.route;
            tuning.overlap.containers = forced.containers;
            tuning.overlap.wide_words = forced.wide_words;
            tuning.numbering = extreme.numbering;
            tuning.cliques = extreme.cliques;
            tuning.threads.work_per_thread = extreme.threads.work_per_thread;
        } else if (name == "graph.route") {
            static constexpr std::pair<const char*, GraphRoute> kRoutes[] = {
                {"maximal_cliques", GraphRoute::maximal_cliques}, {"all_cliques", GraphRoute::all_cliques}};
            tuning.graph.route = choice_of(name, value, kRoutes);
        } else if (name == "overlap.route") {
            static constexpr std::pair<const char*, OverlapRoute> kRoutes[] = {
                {"pairwise", OverlapRoute::pairwise}, {"bit_counts", OverlapRoute::bit_counts},
                {"vertex_pairs", OverlapRoute::vertex_pairs}, {"top_down", OverlapRoute::top_down}};
            tuning.overlap.route = choice_of(name, value, kRoutes);
        } else if (name == "overlap.kernels") {
            tuning.overlap.kernels = choice_of(name, value, kSwitches);
        } else if (name == "overlap.containers") {
            tuning.overlap.containers = choice_of(name, value, kSwitches);
        } else if (name == "overlap.wide_words") {
            tuning.overlap.wide_words = choice_of(name, value, kSwitches);
        } else {
            std::uint64_t number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            if (error != std::errc{} || end != value.data() + value.size() || value.empty())
                throw std::invalid_argument("tuning: " + std::string(name) + " takes an unsigned number, not " + std::string(value));
            set_threshold(tuning, name, number);
        }
    }
    return tuning;
}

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
    // Large enough to decide every test input alike, small enough that a product with a 32-bit count
    // stays in range.
    constexpr std::uint64_t kMost = std::uint64_t{1} << 24;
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
    t.threads.work_per_thread = high ? std::numeric_limits<std::uint64_t>::max() : 0;
    return t;
}

}  // namespace facetry

// Every threshold of the core's route choices in one place, with the production defaults, and the
// plans the engines make from them as values.
//
// A computation reads its thread's tuning where it decides (tuning()); that is the
// production default unless a TuningScope on that thread says otherwise. The facetry module never
// opens a scope, so it always runs the defaults; the C++ tests, the fuzzers, the test-only extension
// and the analysis engine open one to force routes or move thresholds to their extremes, and to
// collect the plans taken. Every tuning gives the same results: only the cost changes.
// docs/design.rst gives each threshold's rule and the benchmark that set it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace facetry {

// The graph engine's routes (find_all_q_connected_components).
enum class GraphRoute {
    maximal_cliques,  // the overlap engine over the maximal cliques (with the K-cliques for a bounded top)
    all_cliques,      // every clique of at most K vertices walked with its facets
};

// The overlap engine's routes for the levels >= 2 (join_overlapping_sets).
enum class OverlapRoute { pairwise, bit_counts, vertex_pairs, top_down };

struct GraphPlan {
    GraphRoute route = GraphRoute::maximal_cliques;
    // The cliques of fewer than K vertices counted before the choice (capped: a count at the cap
    // means at least that many), and the incidence budget of the maximal-clique enumeration, past
    // which the count proves the walk cheaper (none: unlimited).
    std::optional<std::uint64_t> counted_cliques;
    std::optional<std::uint64_t> incidence_budget;
    bool over_budget = false;  // the enumeration passed its budget and the walk took over
};

struct OverlapPlan {
    bool kernels = false;     // the engine runs on the sets' kernels (overlap_kernels)
    OverlapRoute route = OverlapRoute::top_down;
    bool containers = false;  // sets inside larger ones found and left out (overlap_containers)
};

struct GraphTuning {
    // The walk is chosen when the cliques of fewer than K vertices are at most this many per vertex
    // incidence of the maximal cliques.
    std::uint64_t cliques_per_incidence = 4;
    // With a bound, the count of those cliques goes on to this many before giving up.
    std::uint64_t counted_cliques = std::uint64_t{1} << 26;
    std::optional<GraphRoute> route;  // forced
};

struct OverlapTuning {
    // Kernels when the private incidences are at least 1 / kernel_private_share of all.
    std::uint64_t kernel_private_share = 16;
    // Top-down passes when the pairs the prefix walk meets exceed this many per incidence, or the
    // second number where the 64 most frequent vertices hold popular_quarters / 4 of the incidences.
    std::uint64_t pairs_per_incidence = 840;
    std::uint64_t pairs_per_incidence_when_popular = 32;
    std::uint64_t popular_quarters = 3;
    // The costs of a walk step, a vertex-pair entry and a bit word against each other, and the
    // entries that one vertex-pair meeting stands for.
    std::uint64_t walk_step_cost = 2;
    std::uint64_t vertex_pair_cost = 7;
    std::uint64_t bit_word_cost = 1;
    std::uint64_t walk_steps_per_meeting = 8;
    // The bit counts' rows may take this many words per incidence.
    std::uint64_t bit_row_words_per_incidence = 4;
    // Containers for the passes when Σ |s|² over the sets of >= 3 vertices exceeds this many per
    // incidence (they are always found for the routes that meet each pair once).
    std::uint64_t squared_sizes_per_incidence = 64;
    // The prefix postings are placed in one scatter pass up to this many vertices, else in two
    // radix passes.
    std::uint32_t direct_scatter_vertices = std::uint32_t{1} << 12;
    std::optional<bool> kernels;  // forced
    std::optional<OverlapRoute> route;
    std::optional<bool> containers;  // forced on (off only where no route needs them)
    // The bit counts on AVX2 registers where the processor has them (the default), or forced off, on
    // the portable build's words.
    std::optional<bool> wide_words;
};

struct NumberingTuning {
    // Labels are numbered through a table when the largest is at most this many times their count.
    std::uint64_t label_table_spread = 4;
    // Stable sorts by key go by 16-bit radix passes from this many items.
    std::size_t radix_sort_from = std::size_t{1} << 16;
};

struct CliqueTuning {
    // The walk with facets intersects sorted rows below a root of at most this many later neighbours,
    // bit rows above.
    std::size_t listed_candidates = 16;
    // The growing complex links the new maximal cliques of an edge pairwise up to this many, through
    // their shared triples above.
    std::size_t pairwise_links_up_to = 16;
};

struct ThreadTuning {
    // The threads a splittable stage may take (the facetry module keeps its one; the analysis engine
    // sets its caller's count), and the units of its work estimate per thread below which it takes
    // fewer, so that small inputs stay on one thread.
    std::uint32_t count = 1;
    std::uint64_t work_per_thread = std::uint64_t{1} << 18;
};

struct Tuning {
    GraphTuning graph;
    OverlapTuning overlap;
    NumberingTuning numbering;
    CliqueTuning cliques;
    ThreadTuning threads;
};

// The plans taken while a scope that asks for them is open, in the order they were made.
struct PlanLog {
    std::vector<GraphPlan> graph;
    std::vector<OverlapPlan> overlap;
};

namespace detail {
struct TuningContext {
    const Tuning* tuning;
    PlanLog* log;
};
inline const Tuning kProductionTuning{};
inline thread_local TuningContext current_tuning{&kProductionTuning, nullptr};
}  // namespace detail

inline const Tuning& tuning() { return *detail::current_tuning.tuning; }
inline PlanLog* plan_log() { return detail::current_tuning.log; }
inline void log_plan(const GraphPlan& plan) {
    if (detail::current_tuning.log != nullptr) detail::current_tuning.log->graph.push_back(plan);
}
inline void log_plan(const OverlapPlan& plan) {
    if (detail::current_tuning.log != nullptr) detail::current_tuning.log->overlap.push_back(plan);
}

// Runs the computations of its lifetime on this thread with (a copy of) `tuning`, logging their
// plans to `log` when given; scopes nest.
class TuningScope {
public:
    explicit TuningScope(const Tuning& tuning, PlanLog* log = nullptr)
        : tuning_(tuning), outer_(detail::current_tuning) {
        detail::current_tuning = {&tuning_, log};
    }
    ~TuningScope() { detail::current_tuning = outer_; }
    TuningScope(const TuningScope&) = delete;
    TuningScope& operator=(const TuningScope&) = delete;

private:
    Tuning tuning_;
    detail::TuningContext outer_;
};

// One line per plan, as "graph: maximal_cliques counted=12 budget=3" and
// "overlap: kernels route=pairwise containers".
std::string describe(const GraphPlan& plan);
std::string describe(const OverlapPlan& plan);
std::string describe(const PlanLog& log);

// A tuning from settings "name=value,name=value", applied in order to the production defaults:
// `extreme` (low, high) first sets every threshold as extreme_tuning does; graph.route
// (maximal_cliques, all_cliques), overlap.route (pairwise, bit_counts, vertex_pairs, top_down),
// overlap.kernels, overlap.containers and overlap.wide_words (0, 1) force a choice; any threshold by
// its field name (graph.cliques_per_incidence, numbering.label_table_spread, threads.count, ...)
// takes an unsigned value. An empty string is the production tuning. std::invalid_argument names the
// setting it cannot read.
Tuning parse_tuning(std::string_view settings);

// Thresholds at one extreme or the other, so that a small input takes the branch that production
// keeps for large ones: `low` sets every threshold to its smallest value, `high` to its largest safe
// one (a label table stays within memory).
Tuning extreme_tuning(bool high);

}  // namespace facetry

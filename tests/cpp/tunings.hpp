// The tunings the oracles run under: production, every route forced, and every threshold at either
// extreme, so that each branch is taken whatever the size of the test's inputs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "lib/tuning.hpp"

namespace facetry {

struct NamedTuning {
    std::string name;
    Tuning tuning;
};

inline void PrintTo(const NamedTuning& named, std::ostream* out) { *out << named.name; }

inline std::vector<NamedTuning> extreme_tunings() {
    return {{"production", Tuning{}}, {"low", extreme_tuning(false)}, {"high", extreme_tuning(true)}};
}

inline std::vector<NamedTuning> overlap_tunings() {
    std::vector<NamedTuning> tunings = extreme_tunings();
    const std::pair<const char*, OverlapRoute> routes[] = {{"pairwise", OverlapRoute::pairwise},
                                                           {"bit_counts", OverlapRoute::bit_counts},
                                                           {"vertex_pairs", OverlapRoute::vertex_pairs},
                                                           {"top_down", OverlapRoute::top_down}};
    for (const auto& [name, route] : routes) {
        for (const bool kernels : {false, true}) {
            for (const bool containers : {false, true}) {
                NamedTuning& named = tunings.emplace_back();
                named.name = std::string(name) + (kernels ? "_kernels" : "") + (containers ? "_containers" : "");
                named.tuning.overlap.route = route;
                named.tuning.overlap.kernels = kernels;
                named.tuning.overlap.containers = containers;
            }
        }
    }
    // The bit counts on the portable build's words as well as on the processor's widest.
    NamedTuning& portable = tunings.emplace_back();
    portable.name = "bit_counts_portable_words";
    portable.tuning.overlap.route = OverlapRoute::bit_counts;
    portable.tuning.overlap.wide_words = false;
    return tunings;
}

inline std::vector<NamedTuning> graph_tunings() {
    std::vector<NamedTuning> tunings = extreme_tunings();
    tunings.push_back({"maximal_cliques", {}});
    tunings.back().tuning.graph.route = GraphRoute::maximal_cliques;
    tunings.push_back({"all_cliques", {}});
    tunings.back().tuning.graph.route = GraphRoute::all_cliques;
    return tunings;
}

}  // namespace facetry

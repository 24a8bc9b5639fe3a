// The tuning a fuzz input runs under, from its last byte: production (also for an input that ends
// before it), either extreme of every threshold, or a forced graph or overlap route (the maximal
// cliques on four worker threads, split at any size; the overlap engine's kernels and containers
// forced, its walks on four worker threads, split at any size). Read after
// everything else, so that the corpus keeps its meaning.
#pragma once

#include "byte_reader.hpp"
#include "lib/tuning.hpp"

namespace facetry::fuzz {

inline Tuning tuning_from(ByteReader& in) {
    const std::uint32_t choice = in.below(10);
    if (choice == 1 || choice == 2) return extreme_tuning(choice == 2);
    Tuning tuning;
    if (choice == 3 || choice == 4) tuning.graph.route = choice == 3 ? GraphRoute::maximal_cliques : GraphRoute::all_cliques;
    if (choice == 3) tuning.threads = {4, 0};
    if (choice >= 5 && choice <= 8) tuning.overlap.route = static_cast<OverlapRoute>(choice - 5);
    if (choice == 9) {
        tuning.overlap.kernels = tuning.overlap.containers = true;
        tuning.threads = {4, 0};
    }
    return tuning;
}

}  // namespace facetry::fuzz

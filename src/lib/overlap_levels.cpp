#include "lib/overlap_levels.hpp"

#include <cstddef>
#include <vector>

#include "lib/overlap_low_levels.hpp"
#include "lib/overlap_pairwise.hpp"
#include "lib/overlap_top_down.hpp"

namespace facetry {
namespace {

constexpr std::uint64_t kPairsPerIncidence = 600;

}  // namespace

void join_overlapping_sets(const SetFamily& family, std::size_t level_count,
                           const std::function<void(std::size_t q, Dsu& classes)>& read_level,
                           const Interrupt& interrupt, OverlapRoute route) {
    Dsu classes(family.count());
    // Meeting every overlapping pair once beats the top-down passes unless the pairs far outnumber
    // the incidences (dense families, where the passes' filters and early merges pay off). Measured:
    // congress-bills' cosponsor sets meet 110 pairs per incidence (pairwise 1.5 s, passes 3.7 s), the
    // maximal cliques of email-Eu-core 1,567 (pairwise 13.7 s, passes about 0.35 s).
    const std::uint64_t incidences = family.vertices.size();
    const bool pairwise =
        level_count > 2 && (route == OverlapRoute::by_cost
                                ? pairs_met_by_prefixes(family) <= kPairsPerIncidence * incidences
                                : route == OverlapRoute::pairwise);
    std::vector<Dsu> by_level;
    if (pairwise) {
        by_level.reserve(level_count);
        for (std::size_t q = 0; q < level_count; ++q) by_level.emplace_back(q >= 2 ? family.at_least[q] : 0);
        link_shared_faces(family, by_level, interrupt);
    }
    TopDownPasses pass(family, classes, interrupt);
    // The passes start at the family's top even when fewer levels are read: what they join above is
    // joined below as well, and it spares the lower passes those pairs.
    for (std::size_t q = pairwise ? level_count : family.at_least.size(); q-- > 0;) {
        if (q >= 2) {
            const std::uint32_t taking_part = family.at_least[q];
            if (pairwise) {
                for (std::uint32_t s = 0; s < taking_part; ++s) classes.unite(s, by_level[q].find(s));
                by_level[q] = Dsu();
            } else if (taking_part >= 2) {
                pass.join_sharing(static_cast<std::uint32_t>(q + 1), taking_part);
            }
        }
        if (q == 1) link_shared_edges(family, classes, interrupt);
        if (q == 0) link_shared_vertices(family, classes, interrupt);
        if (q < level_count) read_level(q, classes);
    }
}

}  // namespace facetry

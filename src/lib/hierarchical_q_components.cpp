// q-components of an explicit simplex list, all levels at once.
//
// Level q joins the simplices of dimension >= q that share q + 1 or more vertices. Identical vertex
// sets are q-near at every level up to their dimension, so the work runs on the distinct sets, each
// standing for all its input indices, through the overlap engine (join_overlapping_sets). Cost: the
// grouping looks the simplices up by a seeded hash, O(I) for I vertex incidences; then the engine;
// then the read-out, one find per simplex and level it takes part in.
#include "lib/hierarchical_q_components.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "lib/equal_sets.hpp"
#include "lib/huge_pages.hpp"
#include "lib/ids.hpp"
#include "lib/internal_failure.hpp"
#include "lib/overlap_levels.hpp"
#include "lib/set_family.hpp"
#include "lib/size_limit.hpp"

namespace facetry {
namespace {

// The distinct non-empty vertex sets as a family, and for each input index the id of its set.
struct DistinctSets {
    SetFamily family;
    std::vector<std::uint32_t> of_simplex;  // set id per input index; kNoId for an empty simplex
};

// Expects every simplex sorted and duplicate-free.
DistinctSets collect_distinct_sets(const std::vector<std::vector<Vertex>>& simplices, const Interrupt& interrupt) {
    const auto n = static_cast<std::uint32_t>(simplices.size());
    const EqualSetGroups groups = group_equal_sets(
        n, [&](std::uint32_t i) { return std::span<const Vertex>(simplices[i]); }, interrupt);

    // The groups in order of first occurrence, which keeps the sets of one size in that order and
    // the accesses of the read-out, in input order, close together.
    std::vector<std::uint32_t> offsets{0};
    std::vector<Vertex> labels;
    for (const std::uint32_t i : groups.first) {
        checked_count(labels.size() + simplices[i].size(), "vertex incidences", kNoId - 1);
        labels.insert(labels.end(), simplices[i].begin(), simplices[i].end());
        offsets.push_back(static_cast<std::uint32_t>(labels.size()));
        interrupt.tick();
    }
    DistinctSets sets{make_set_family(offsets, labels, interrupt), {}};
    std::vector<std::uint32_t> id_of_group(sets.family.count());
    for (std::uint32_t id = 0; id < sets.family.count(); ++id) id_of_group[sets.family.input_index[id]] = id;
    sets.of_simplex = huge_page_vector(n, kNoId);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (groups.group_of[i] != kNoId) sets.of_simplex[i] = id_of_group[groups.group_of[i]];
    }
    return sets;
}

}  // namespace

SimplexHierarchy find_hierarchical_q_components(std::vector<std::vector<Vertex>> simplices,
                                                const Interrupt& interrupt) {
    if (simplices.empty()) return {};
    const auto n = checked_count(simplices.size(), "simplices", kNoId - 1);

    Level max_dim = -1;
    for (std::vector<Vertex>& simplex : simplices) {
        std::sort(simplex.begin(), simplex.end());
        simplex.erase(std::unique(simplex.begin(), simplex.end()), simplex.end());
        ensure(simplex.size() <= static_cast<std::size_t>(std::numeric_limits<Level>::max()),
               "simplex too large for a 32-bit dimension");
        max_dim = std::max(max_dim, static_cast<Level>(simplex.size()) - 1);
        interrupt.tick();
    }
    if (max_dim < 0) return SimplexHierarchy(1);

    const DistinctSets sets = collect_distinct_sets(simplices, interrupt);
    std::vector<std::vector<Vertex>>().swap(simplices);
    const SetFamily& family = sets.family;
    const auto levels = static_cast<std::size_t>(max_dim) + 1;
    ensure(family.at_least.size() == levels, "the set family lost a dimension");

    // The input indices by the dimension of their set, ascending within one dimension. Going down the
    // levels, the indices of each dimension are merged into the ascending list of those taking part.
    std::vector<std::vector<SimplexIndex>> of_dimension(levels);
    for (SimplexIndex i = 0; i < n; ++i) {
        if (sets.of_simplex[i] != kNoId) of_dimension[family.size_of(sets.of_simplex[i]) - 1].push_back(i);
    }

    // Read out each level in ascending input order, which makes every component's members ascending
    // and orders the components by their smallest index.
    SimplexHierarchy hierarchy(levels);
    std::vector<SimplexIndex> members;
    std::vector<std::uint32_t> slot = huge_page_vector(family.count(), kNoId);
    std::vector<std::uint32_t> roots, slot_of_member, sizes;
    join_overlapping_sets(family, levels, [&](std::size_t q, Dsu& classes) {
        const std::size_t before = members.size();
        members.insert(members.end(), of_dimension[q].begin(), of_dimension[q].end());
        std::inplace_merge(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(before), members.end());
        std::vector<SimplexIndex>().swap(of_dimension[q]);
        // Components are numbered in order of their smallest member and counted.
        slot_of_member.resize(members.size());
        for (std::size_t k = 0; k < members.size(); ++k) {
            const std::uint32_t root = classes.find(sets.of_simplex[members[k]]);
            if (slot[root] == kNoId) {
                slot[root] = static_cast<std::uint32_t>(sizes.size());
                sizes.push_back(0);
                roots.push_back(root);
            }
            slot_of_member[k] = slot[root];
            ++sizes[slot[root]];
            interrupt.tick();
        }
        // A counting sort by component: each component's range starts after those numbered before it.
        FlatComponents<SimplexIndex>& components = hierarchy[q];
        components.ends.resize(sizes.size());
        std::uint32_t begin = 0;
        for (std::size_t c = 0; c < sizes.size(); ++c) {
            components.ends[c] = begin + sizes[c];
            sizes[c] = std::exchange(begin, begin + sizes[c]);  // now where component c's members go
        }
        components.members.resize(members.size());
        for (std::size_t k = 0; k < members.size(); ++k) components.members[sizes[slot_of_member[k]]++] = members[k];
        for (const std::uint32_t root : roots) slot[root] = kNoId;
        roots.clear();
        sizes.clear();
        ensure(!components.empty(), "a level up to the largest dimension has no component");
    }, interrupt);
    return hierarchy;
}

}  // namespace facetry

#include "lib/overlap_kernels.hpp"

#include <algorithm>
#include <span>

#include "lib/equal_sets.hpp"
#include "lib/ids.hpp"
#include "lib/tuning.hpp"

namespace facetry {

std::optional<Kernels> kernels_worth_joining(const SetFamily& family, const Interrupt& interrupt) {
    // The vertices are numbered rarest first, so the private ones are the lowest ids, and they lead
    // every set that holds them.
    std::vector<std::uint32_t> frequency(family.vertex_count, 0);
    for (std::size_t k = 0; k < family.vertices.size(); ++k) {
        ++frequency[family.vertices[k]];
        if (k % 4096 == 0) interrupt.tick();
    }
    std::uint32_t private_count = 0;
    while (private_count < family.vertex_count && frequency[private_count] == 1) ++private_count;
    const OverlapTuning& t = tuning().overlap;
    const bool worth = t.kernels.value_or(std::uint64_t{private_count} * t.kernel_private_share >= family.vertices.size());
    if (!worth) return std::nullopt;
    std::vector<std::uint32_t>().swap(frequency);
    const auto kernel = [&](std::uint32_t s) {
        const auto set = family.set(s);
        return set.subspan(static_cast<std::size_t>(std::lower_bound(set.begin(), set.end(), private_count) - set.begin()));
    };

    const EqualSetGroups groups = group_equal_sets(family.count(), kernel, interrupt);
    Kernels kernels;
    std::vector<std::uint32_t> offsets{0}, labels;
    for (const std::uint32_t s : groups.first) {
        const auto current = kernel(s);
        labels.insert(labels.end(), current.begin(), current.end());
        offsets.push_back(static_cast<std::uint32_t>(labels.size()));
        interrupt.tick();
    }
    kernels.of_set.assign(family.count(), kNoId);
    if (groups.first.empty()) return kernels;  // every vertex is private: nothing joins

    kernels.family = make_set_family(offsets, labels, interrupt);
    std::vector<std::uint32_t> id_of_distinct(kernels.family.count());
    kernels.twin_of.resize(kernels.family.count());
    for (std::uint32_t id = 0; id < kernels.family.count(); ++id) {
        id_of_distinct[kernels.family.input_index[id]] = id;
        kernels.twin_of[id] = groups.first[kernels.family.input_index[id]];
    }
    for (std::uint32_t s = 0; s < family.count(); ++s) {
        if (groups.group_of[s] != kNoId) kernels.of_set[s] = id_of_distinct[groups.group_of[s]];
    }
    return kernels;
}

}  // namespace facetry

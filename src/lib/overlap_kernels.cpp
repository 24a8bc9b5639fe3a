#include "lib/overlap_kernels.hpp"

#include <algorithm>
#include <compare>
#include <limits>
#include <span>

#include "lib/ids.hpp"
#include "lib/seeded_hash.hpp"

namespace facetry {
namespace {

}  // namespace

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
    if (std::uint64_t{private_count} * 16 < family.vertices.size()) return std::nullopt;
    std::vector<std::uint32_t>().swap(frequency);
    const auto kernel = [&](std::uint32_t s) {
        const auto set = family.set(s);
        return set.subspan(static_cast<std::size_t>(std::upper_bound(set.begin(), set.end(), private_count - 1) - set.begin()));
    };

    // Equal kernels next to each other: by a seeded hash, by content to break its ties, then by set.
    struct Keyed {
        std::uint64_t hash;
        std::uint32_t set;
    };
    std::vector<Keyed> keyed;
    for (std::uint32_t s = 0; s < family.count(); ++s) {
        if (!kernel(s).empty()) keyed.push_back({hash_values(kernel(s)), s});
        interrupt.tick();
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        interrupt.tick();
        if (a.hash != b.hash) return a.hash < b.hash;
        const auto ka = kernel(a.set), kb = kernel(b.set);
        const auto by_content = std::lexicographical_compare_three_way(ka.begin(), ka.end(), kb.begin(), kb.end());
        if (by_content != 0) return by_content < 0;
        return a.set < b.set;
    });

    Kernels kernels;
    std::vector<std::uint32_t> offsets{0}, labels, twin_of_distinct, distinct_of_set(family.count(), kNoId);
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        const auto current = kernel(keyed[k].set);
        if (k == 0 || keyed[k].hash != keyed[k - 1].hash || !std::ranges::equal(current, kernel(keyed[k - 1].set))) {
            labels.insert(labels.end(), current.begin(), current.end());
            offsets.push_back(static_cast<std::uint32_t>(labels.size()));
            twin_of_distinct.push_back(keyed[k].set);
        }
        distinct_of_set[keyed[k].set] = static_cast<std::uint32_t>(twin_of_distinct.size() - 1);
        interrupt.tick();
    }
    std::vector<Keyed>().swap(keyed);
    kernels.of_set.assign(family.count(), kNoId);
    if (twin_of_distinct.empty()) return kernels;  // every vertex is private: nothing joins

    kernels.family = make_set_family(offsets, labels, interrupt);
    std::vector<std::uint32_t> id_of_distinct(kernels.family.count());
    kernels.twin_of.resize(kernels.family.count());
    for (std::uint32_t id = 0; id < kernels.family.count(); ++id) {
        id_of_distinct[kernels.family.input_index[id]] = id;
        kernels.twin_of[id] = twin_of_distinct[kernels.family.input_index[id]];
    }
    for (std::uint32_t s = 0; s < family.count(); ++s) {
        if (distinct_of_set[s] != kNoId) kernels.of_set[s] = id_of_distinct[distinct_of_set[s]];
    }
    return kernels;
}

}  // namespace facetry

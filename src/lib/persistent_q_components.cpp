#include "lib/persistent_q_components.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>

#include "graph_q_components/growing_clique_complex.hpp"
#include "lib/internal_failure.hpp"
#include "lib/seeded_hash.hpp"
#include "lib/relabelling.hpp"
#include "lib/size_limit.hpp"

namespace facetry {

namespace {

// Exponent bits not all ones: the magnitude is at most that of the largest finite double.
bool is_finite(double weight) {
    constexpr std::uint64_t kMagnitude = ~(std::uint64_t{1} << 63);
    return (std::bit_cast<std::uint64_t>(weight) & kMagnitude) <=
           std::bit_cast<std::uint64_t>(std::numeric_limits<double>::max());
}

// The levels keep each component's order-free vertex-set hash, so a key is hashed in O(1).
struct ComponentKeyHash {
    std::size_t operator()(const ComponentKey& key) const {
        return static_cast<std::size_t>(hash_mix(key.vertex_set_hash, static_cast<std::uint32_t>(key.q)));
    }
};

// A key is present while at least one component of its level has exactly its vertex set.
struct Life {
    double birth = 0.0;
    std::uint32_t components = 0;
    std::uint32_t components_before_step = 0;
    std::uint64_t last_step = 0;  // the step that last touched this entry (steps count from 1)
};

using LiveMap = std::unordered_map<ComponentKey, Life, ComponentKeyHash>;

// The key's dense indices become the labels in place (relabelling keeps the order ascending).
PersistenceRecord make_record(ComponentKey&& key, double birth, double death, std::span<const Vertex> labels) {
    for (std::uint32_t& vertex : key.vertices) vertex = labels[vertex];
    return {key.q, std::move(key.vertices), birth, death};
}

}  // namespace

// Edges enter by ascending weight (stably), one step each, ties and repeats included. A component,
// identified by its level and vertex set, lives from the weight of the step after which it is present
// to the weight of the step after which it is gone, so a component present only between two edges of
// one weight still gets its zero-length life. The complex reports after each edge which components
// changed, so a step costs the cliques it adds rather than a recomputation of the whole graph.
std::vector<PersistenceRecord> calculate_persistent_q_components(std::vector<WeightedEdge> edges,
                                                                 MaxQ max_q,
                                                                 const Interrupt& interrupt) {
    std::vector<PersistenceRecord> records;
    std::erase_if(edges, [](const WeightedEdge& e) { return !is_finite(e.weight); });
    if (edges.empty()) return records;
    std::stable_sort(edges.begin(), edges.end(),
                     [](const WeightedEdge& a, const WeightedEdge& b) { return a.weight < b.weight; });

    const DenseEndpoints relabelled = dense_endpoints(std::span<const WeightedEdge>(edges));
    const std::vector<Vertex>& labels = relabelled.labels;

    GrowingCliqueComplex complex(checked_count(labels.size(), "vertices"), max_q);
    ComponentChanges changes;
    LiveMap live;
    std::vector<LiveMap::value_type*> affected;
    // Components that can never change again (the K-cliques of a bounded top level) are records at
    // once; their death, the last weight, is filled in at the end, and they come last as survivors.
    std::vector<PersistenceRecord> lasting;
    std::uint64_t step = 0;
    for (const WeightedEdge& edge : edges) {
        const std::uint32_t* ends = &relabelled.ends[2 * step++];
        complex.add_edge(ends[0], ends[1], changes, interrupt);
        affected.clear();
        const auto note = [&](LiveMap::value_type& entry) {
            if (entry.second.last_step == step) return;
            entry.second.last_step = step;
            entry.second.components_before_step = entry.second.components;
            affected.push_back(&entry);
        };
        for (const ComponentKey& key : changes.vanished) {
            const auto it = live.find(key);
            ensure(it != live.end() && it->second.components > 0, "a vanished component was not live");
            note(*it);
            --it->second.components;
            interrupt.tick();
        }
        for (ComponentKey& key : changes.appeared) {
            auto& entry = *live.try_emplace(std::move(key)).first;
            note(entry);
            ++entry.second.components;
            interrupt.tick();
        }
        for (ComponentKey& key : changes.lasting) {
            lasting.push_back(make_record(std::move(key), edge.weight, 0.0, labels));
            interrupt.tick();
        }
        for (LiveMap::value_type* entry : affected) {
            Life& life = entry->second;
            if (life.components_before_step > 0 && life.components == 0) {
                auto ended = live.extract(entry->first);
                records.push_back(make_record(std::move(ended.key()), life.birth, edge.weight, labels));
            } else if (life.components_before_step == 0 && life.components > 0) {
                life.birth = edge.weight;
            }
            interrupt.tick();
        }
    }
    const double last_weight = edges.back().weight;
    while (!live.empty()) {
        auto survivor = live.extract(live.begin());
        records.push_back(make_record(std::move(survivor.key()), survivor.mapped().birth, last_weight, labels));
        interrupt.tick();
    }
    for (PersistenceRecord& record : lasting) {
        record.death = last_weight;
        records.push_back(std::move(record));
        interrupt.tick();
    }
    return records;
}

}  // namespace facetry

#include "lib/persistent_q_components.hpp"

#include <span>

#include "lib/edge_filtration.hpp"
#include "lib/live_keys.hpp"

namespace facetry {

namespace {

// The key's dense indices become the labels in place (relabelling keeps the order ascending).
PersistenceRecord make_record(ComponentKey&& key, double birth, double death, std::span<const Vertex> labels) {
    for (std::uint32_t& vertex : key.vertices) vertex = labels[vertex];
    return {key.q, std::move(key.vertices), birth, death};
}

}  // namespace

// A component, identified by its level and vertex set, lives from the weight of the step after which
// it is present to the weight of the step after which it is gone, so a component present only between
// two edges of one weight still gets its zero-length life. The complex reports after each edge which
// components changed, so a step costs the cliques it adds rather than a recomputation of the whole
// graph. Each record takes its key's vertex set over as it ends, so the records cost the sum of the
// lives' sizes (calculate_persistence_history keeps the same lives in the space of their merges).
PersistentComponents calculate_persistent_q_components(std::vector<WeightedEdge> edges, CliqueBound max_q,
                                                       const Interrupt& interrupt) {
    PersistentComponents result;
    std::vector<PersistenceRecord>& records = result.records;
    EdgeFiltration filtration = edge_filtration(std::move(edges));
    if (filtration.weights.empty()) return result;
    const std::vector<double>& weights = filtration.weights;
    const std::vector<Vertex>& labels = filtration.endpoints.labels;

    LiveKeys live;
    // Components that can never change again (the K-cliques of a bounded top level) are records at
    // once; their death, the last weight, is filled in at the end, and they come last as survivors.
    std::vector<PersistenceRecord> lasting;
    follow_lives(filtration, max_q, live, interrupt, [&](std::uint32_t step, ComponentChanges& changes, const GrowingCliqueComplex&) {
        const double weight = weights[step];
        for (LiveKeys::Item* item : live.ended()) {
            const double birth = weights[item->second.birth_step];
            records.push_back(make_record(live.release(*item), birth, weight, labels));
            interrupt.tick();
        }
        for (ComponentKey& key : changes.lasting) {
            lasting.push_back(make_record(std::move(key), weight, 0.0, labels));
            interrupt.tick();
        }
    });
    const double last_weight = weights.back();
    live.release_all(
        [&](ComponentKey&& key, const LiveKeys::Entry& entry) {
            records.push_back(make_record(std::move(key), weights[entry.birth_step], last_weight, labels));
        },
        interrupt);
    for (PersistenceRecord& record : lasting) {
        record.death = last_weight;
        records.push_back(std::move(record));
        interrupt.tick();
    }
    result.vertices = std::move(filtration.endpoints.labels);
    return result;
}

}  // namespace facetry

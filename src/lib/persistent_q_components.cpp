#include "lib/persistent_q_components.hpp"

#include <iterator>
#include <utility>

#include "lib/edge_filtration.hpp"
#include "lib/live_keys.hpp"

namespace facetry {

namespace {

// The key's dense indices become the labels in place (relabelling keeps the order ascending).
PersistenceRecord make_record(ComponentKey&& key, double birth, double death, std::span<const Vertex> labels) {
    for (std::uint32_t& vertex : key.vertices) vertex = labels[vertex];
    return {key.q, std::move(key.vertices), birth, death};
}

class CollectedRecords final : public PersistenceRecordSink {
public:
    void begin(std::span<const Vertex>) override {}
    void take(PersistenceRecord&& record) override { records.push_back(std::move(record)); }
    void take_lasting(PersistenceRecord&& record) override { lasting.push_back(std::move(record)); }

    std::vector<PersistenceRecord> records, lasting;
};

}  // namespace

// A component, identified by its level and vertex set, lives from the weight of the step after which
// it is present to the weight of the step after which it is gone, so a component present only between
// two edges of one weight still gets its zero-length life. The complex reports after each edge which
// components changed, so a step costs the cliques it adds rather than a recomputation of the whole
// graph. Each record takes its key's vertex set over as it ends and goes to the sink at once.
std::vector<Vertex> stream_persistent_q_components(std::vector<WeightedEdge> edges, CliqueBound max_q,
                                                   PersistenceRecordSink& sink, const Interrupt& interrupt) {
    EdgeFiltration filtration = edge_filtration(std::move(edges));
    const std::vector<double>& weights = filtration.weights;
    const std::vector<Vertex>& labels = filtration.endpoints.labels;
    sink.begin(labels);
    if (weights.empty()) return std::move(filtration.endpoints.labels);
    const double last_weight = weights.back();

    LiveKeys live;
    follow_lives(filtration, max_q, live, interrupt, [&](std::uint32_t step, ComponentChanges& changes, const GrowingCliqueComplex&) {
        const double weight = weights[step];
        for (LiveKeys::Item* item : live.ended()) {
            const double birth = weights[item->second.birth_step];
            sink.take(make_record(live.release(*item), birth, weight, labels));
            interrupt.tick();
        }
        // Components that can never change again are records at once, dying at the last weight.
        for (ComponentKey& key : changes.lasting) {
            sink.take_lasting(make_record(std::move(key), weight, last_weight, labels));
            interrupt.tick();
        }
    });
    live.release_all(
        [&](ComponentKey&& key, const LiveKeys::Entry& entry) {
            sink.take(make_record(std::move(key), weights[entry.birth_step], last_weight, labels));
        },
        interrupt);
    return std::move(filtration.endpoints.labels);
}

PersistentComponents calculate_persistent_q_components(std::vector<WeightedEdge> edges, CliqueBound max_q,
                                                       const Interrupt& interrupt) {
    CollectedRecords sink;
    PersistentComponents result;
    result.vertices = stream_persistent_q_components(std::move(edges), max_q, sink, interrupt);
    result.records = std::move(sink.records);
    result.records.insert(result.records.end(), std::make_move_iterator(sink.lasting.begin()),
                          std::make_move_iterator(sink.lasting.end()));
    return result;
}

}  // namespace facetry

// Lives of the graph q-components while edges are added in ascending order of weight. Every added
// edge is one step, ties and repeats included: the components are recomputed on the whole graph and
// compared with the previous step's, so a component present only between two edges of one weight
// still gets its (zero-length) life.
#include "lib/persistent_q_components.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/q_connected_components.hpp"
#include "lib/internal_failure.hpp"
#include "lib/seeded_hash.hpp"

namespace facetry {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Exponent bits not all ones: the magnitude is at most that of the largest finite double.
bool is_finite(double weight) {
    constexpr std::uint64_t kMagnitude = ~(std::uint64_t{1} << 63);
    return (std::bit_cast<std::uint64_t>(weight) & kMagnitude) <=
           std::bit_cast<std::uint64_t>(std::numeric_limits<double>::max());
}

// A component's identity: its level and its exact vertex set (ascending).
struct ComponentKey {
    Level q;
    std::vector<Vertex> vertices;

    bool operator==(const ComponentKey&) const = default;
};

struct ComponentKeyHash {
    std::size_t operator()(const ComponentKey& key) const {
        const std::uint64_t salt = std::uint64_t{static_cast<std::uint32_t>(key.q)} << 32;
        return static_cast<std::size_t>(hash_values(std::span<const Vertex>(key.vertices), salt));
    }
};

struct Life {
    double birth;
    std::size_t seen_at_step;
};

using LiveMap = std::unordered_map<ComponentKey, Life, ComponentKeyHash>;

// The graph of the edges added so far. Every endpoint of the whole input gets a dense id in label
// order up front, so the vertices present at a step, taken in id order, are already ascending and
// their positions are the dense indices the adjacency wants.
class GrowingGraph {
public:
    explicit GrowingGraph(const std::vector<WeightedEdge>& edges) {
        labels_.reserve(2 * edges.size());
        for (const WeightedEdge& edge : edges) {
            labels_.push_back(edge.u);
            labels_.push_back(edge.v);
        }
        std::sort(labels_.begin(), labels_.end());
        labels_.erase(std::unique(labels_.begin(), labels_.end()), labels_.end());
        neighbours_.resize(labels_.size());
        position_.assign(labels_.size(), kNone);
    }

    void add(Vertex u_label, Vertex v_label) {
        const std::uint32_t u = id_of(u_label);
        const std::uint32_t v = id_of(v_label);
        add_vertex(u);
        add_vertex(v);
        add_neighbour(u, v);
        add_neighbour(v, u);
    }

    // The graph so far in compressed rows; valid until the next call.
    const Adjacency& adjacency() {
        graph_.vertices.clear();
        graph_.offsets.clear();
        graph_.neighbours.clear();
        for (std::uint32_t k = 0; k < present_.size(); ++k) position_[present_[k]] = k;
        graph_.offsets.push_back(0);
        for (const std::uint32_t id : present_) {
            graph_.vertices.push_back(labels_[id]);
            for (const std::uint32_t other : neighbours_[id]) graph_.neighbours.push_back(position_[other]);
            graph_.offsets.push_back(static_cast<std::uint32_t>(graph_.neighbours.size()));
        }
        return graph_;
    }

private:
    std::uint32_t id_of(Vertex label) const {
        const auto at = std::lower_bound(labels_.begin(), labels_.end(), label);
        ensure(at != labels_.end() && *at == label, "edge endpoint missing from the vertex table");
        return static_cast<std::uint32_t>(at - labels_.begin());
    }

    void add_vertex(std::uint32_t id) {
        const auto at = std::lower_bound(present_.begin(), present_.end(), id);
        if (at == present_.end() || *at != id) present_.insert(at, id);
    }

    void add_neighbour(std::uint32_t of, std::uint32_t other) {
        std::vector<std::uint32_t>& list = neighbours_[of];
        const auto at = std::lower_bound(list.begin(), list.end(), other);
        if (at == list.end() || *at != other) list.insert(at, other);
    }

    std::vector<Vertex> labels_;                          // dense id -> label, ascending
    std::vector<std::vector<std::uint32_t>> neighbours_;  // per dense id, ascending dense ids
    std::vector<std::uint32_t> present_;                  // dense ids of the endpoints so far, ascending
    std::vector<std::uint32_t> position_;                 // dense id -> index among present_, scratch
    Adjacency graph_;
};

PersistenceRecord record_of(LiveMap::node_type& ended, double death) {
    return {ended.key().q, std::move(ended.key().vertices), ended.mapped().birth, death};
}

}  // namespace

std::vector<PersistenceRecord> calculate_persistent_q_components(std::vector<WeightedEdge> edges,
                                                                 MaxQ max_q,
                                                                 const Interrupt& interrupt) {
    std::vector<PersistenceRecord> records;
    if (edges.empty()) return records;
    std::erase_if(edges, [](const WeightedEdge& edge) { return !is_finite(edge.weight); });
    std::stable_sort(edges.begin(), edges.end(),
                     [](const WeightedEdge& a, const WeightedEdge& b) { return a.weight < b.weight; });

    GrowingGraph graph(edges);
    LiveMap live;
    std::vector<ComponentKey> born;
    for (std::size_t step = 0; step < edges.size(); ++step) {
        const WeightedEdge& edge = edges[step];
        graph.add(edge.u, edge.v);
        ComponentLevels levels = find_all_q_connected_components(graph.adjacency(), max_q, interrupt);

        // Stamp the components still present; the rest are new. A component listed twice is one key.
        for (std::size_t q = 0; q < levels.size(); ++q) {
            for (std::vector<Vertex>& vertices : levels[q]) {
                ComponentKey key{static_cast<Level>(q), std::move(vertices)};
                const auto found = live.find(key);
                if (found != live.end()) {
                    found->second.seen_at_step = step;
                } else {
                    born.push_back(std::move(key));
                }
                interrupt.tick();
            }
        }
        for (auto it = live.begin(); it != live.end();) {
            const auto current = it++;
            if (current->second.seen_at_step != step) {
                auto ended = live.extract(current);
                records.push_back(record_of(ended, edge.weight));
            }
        }
        for (ComponentKey& key : born) live.try_emplace(std::move(key), Life{edge.weight, step});
        born.clear();
    }

    // Only a step can make a component live, so edges is not empty here when live is not.
    if (!live.empty()) {
        const double last = edges.back().weight;
        while (!live.empty()) {
            auto survivor = live.extract(live.begin());
            records.push_back(record_of(survivor, last));
        }
    }
    return records;
}

}  // namespace facetry

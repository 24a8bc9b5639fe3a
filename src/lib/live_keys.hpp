// The keys (q, vertex set) present in a growing clique complex, step by step. A key is present while
// at least one component of its level has exactly its vertex set (two components of one level may
// share it at q >= 1), so each key keeps a count of its components; a key's life runs from the step
// after which it is present to the step after which it is gone, and a key present again later starts
// a new life. The map holds the present keys only: memory follows the components alive at once.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graph_q_components/growing_clique_complex.hpp"
#include "lib/edge_filtration.hpp"
#include "lib/ids.hpp"
#include "lib/interrupt.hpp"
#include "lib/seeded_hash.hpp"
#include "lib/size_limit.hpp"

namespace facetry {

// The levels keep each component's order-free vertex-set hash, so a key is hashed in O(1).
struct ComponentKeyHash {
    std::size_t operator()(const ComponentKey& key) const {
        return static_cast<std::size_t>(hash_mix(key.vertex_set_hash, static_cast<std::uint32_t>(key.q)));
    }
};

class LiveKeys {
public:
    struct Entry {
        std::uint32_t life = 0;  // the caller's number for the key's current life
        std::uint32_t birth_step = 0;
        std::uint32_t components = 0;
        std::uint32_t components_before_step = 0;
        std::uint32_t last_step = kNoId;  // the step that last touched this entry
    };
    using Map = std::unordered_map<ComponentKey, Entry, ComponentKeyHash>;
    using Item = Map::value_type;

    // Counts one step's vanished and appeared components in, in O(1) expected per change; a new key's
    // vertex set is moved from `changes.appeared` into the map. Afterwards ended() lists the keys
    // present before the step and gone after it, born() those absent before and present after it
    // (birth_step set), and vanished_item(i), appeared_item(j) the entry of each change; the items
    // stay valid until released.
    void apply(ComponentChanges& changes, std::uint32_t step, const Interrupt& interrupt);

    std::span<Item* const> ended() const { return ended_; }
    std::span<Item* const> born() const { return born_; }
    Item& vanished_item(std::size_t i) const { return *vanished_items_[i]; }
    Item& appeared_item(std::size_t j) const { return *appeared_items_[j]; }

    // Removes an ended key from the map and hands it over.
    ComponentKey release(Item& item) { return std::move(map_.extract(item.first).key()); }
    // Hands over every key still present, with its entry, and empties the map.
    template <class Visit>
    void release_all(Visit&& visit, const Interrupt& interrupt) {
        while (!map_.empty()) {
            auto node = map_.extract(map_.begin());
            visit(std::move(node.key()), node.mapped());
            interrupt.tick();
        }
    }

private:
    Map map_;
    std::vector<Item*> vanished_items_, appeared_items_, touched_, ended_, born_;
};

// Runs the filtration through a growing clique complex: after step s has added its edge and the
// live keys have taken its changes in, on_step(s, changes, complex) runs.
template <class OnStep>
void follow_lives(const EdgeFiltration& filtration, CliqueBound max_q, LiveKeys& live, const Interrupt& interrupt,
                  OnStep&& on_step) {
    GrowingCliqueComplex complex(checked_count(filtration.endpoints.labels.size(), "vertices"), max_q);
    ComponentChanges changes;
    const std::vector<std::uint32_t>& ends = filtration.endpoints.ends;
    for (std::uint32_t step = 0; step < filtration.weights.size(); ++step) {
        complex.add_edge(ends[2 * std::size_t{step}], ends[2 * std::size_t{step} + 1], changes, interrupt);
        live.apply(changes, step, interrupt);
        on_step(step, changes, std::as_const(complex));
    }
}

}  // namespace facetry

// The q-components of one level of a growing complex, with the changes of the current step.
//
// A Dsu over the cliques whose own level this is (the cliques of q + 1 vertices that were
// maximal when they appeared); every larger clique belongs to the component of one of them. Each root
// keeps its component's vertex set. The first time in a step that a component existing before the
// step is about to change, its old key (q, vertex set) is reported as vanished; at the end of the step
// every changed component that is still a root is reported as appeared, with its final vertex set,
// and each vanished component with the appeared one that now holds it (the root its old root found).
// Each root also keeps the order-free hash of its set, updated by merges in the time of the merge.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "lib/dsu.hpp"
#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

struct ComponentKey {
    Level q;
    std::vector<std::uint32_t> vertices;  // dense vertex indices, ascending
    std::uint64_t vertex_set_hash = 0;    // set_hash(vertices), kept up to date by the level
    bool operator==(const ComponentKey& other) const { return q == other.q && vertices == other.vertices; }
};

// What one added edge changed: the components that ceased to exist (as they were) and those that
// exist afterwards in their place. Components only merge and grow, so each vanished component lies
// inside exactly one appeared component of its level: appeared[vanished_into[i]] holds vanished[i].
// An appeared component's vertices are those of the components that went into it plus those of
// cliques new in the step. `lasting` are components that appeared and can never change again (with a
// clique size bound K, the K-cliques at level K - 1); they are in neither other list.
struct ComponentChanges {
    std::vector<ComponentKey> vanished;
    std::vector<ComponentKey> appeared;
    std::vector<std::uint32_t> vanished_into;
    std::vector<ComponentKey> lasting;
    void clear() {
        vanished.clear();
        appeared.clear();
        vanished_into.clear();
        lasting.clear();
    }
};

class LevelComponents {
public:
    explicit LevelComponents(Level q) : q_(q) {}

    // A new component holding one clique; it appears at the end of the step. Returns its element.
    std::uint32_t add(std::span<const std::uint32_t> clique);
    std::uint32_t root(std::uint32_t element) { return dsu_.find(element); }

    // Merges the components of two roots (nothing when a == b).
    void join(std::uint32_t a, std::uint32_t b, ComponentChanges& changes);
    // Reports every component changed in this step that still exists, and starts a new step.
    void finish_step(ComponentChanges& changes, const Interrupt& interrupt);

private:
    void retire_set(std::uint32_t root, ComponentChanges& changes);

    Level q_;
    Dsu dsu_;
    std::vector<std::vector<std::uint32_t>> vertices_;  // at roots: the component's vertex set
    std::vector<std::uint64_t> hashes_;                 // at roots: set_hash of that set
    std::vector<std::uint64_t> changed_in_step_;        // element -> the last step it was noted in
    std::vector<std::uint32_t> changed_;                // roots noted in the current step
    // The roots that vanished in the current step, each with its entry in `vanished`, and scratch for
    // the appeared roots with their entries in `appeared`.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> vanished_roots_, appeared_roots_;
    std::uint64_t step_ = 1;
};

}  // namespace facetry

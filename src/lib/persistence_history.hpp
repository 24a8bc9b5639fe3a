// The persistence of the graph q-components over weighted edges, kept as the history of its merges
// rather than as one vertex set per life.
//
// The lives are those of calculate_persistent_q_components: a key (q, vertex set) lives from the step
// after which some component of level q has exactly that vertex set to the step after which none has.
// Cliques only accumulate as edges come in, so at one level components only grow and merge: each
// component before a step lies inside exactly one component after it. A life born at step s therefore
// arises from the lives of the components that went into its components at s (its children, all
// alive just before s) and the vertices that none of them held (its gained vertices: those of cliques
// new at s). Its vertex set is the union of its children's sets and its gained vertices. The children
// of one life may overlap at q >= 1 (two triangles through one vertex are two 1-components), and one
// life may be a child of two lives, or of a life born while its own key stays alive (when two
// components of one level share a vertex set and only one of them grows), so the merges form a
// directed acyclic graph whose leaves gain all their vertices; a child always has a smaller birth
// step than its parent. Memory: O(lives + children + gained vertices + steps), never the sum of the
// lives' sizes.
//
// Canonical order: lives sorted by death step (survivors last), then birth step, q, and vertex set
// lexicographically (by labels, which dense indices order alike). Two lives never tie: one key's lives
// never overlap in time. Children and gained vertices are listed ascending. Every array is therefore a
// function of the input alone, the same in every process.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

struct PersistenceHistory {
    // Step s adds the s-th retained edge (finite weight, ascending, ties in input order).
    std::vector<double> step_weights;  // weight of each step, bit for bit as given
    std::vector<Vertex> labels;        // dense vertex index -> label, ascending

    // One entry per life, in the canonical order.
    std::vector<Level> q;
    std::vector<std::uint32_t> birth_step;  // the step after which the life's key is present
    std::vector<std::uint32_t> death_step;  // the step after which it is gone; step_count() for survivors
    std::vector<std::uint32_t> size;        // vertex count
    // The merges as two CSR arrays: life i's children are children[child_offsets[i] .. child_offsets[i + 1])
    // (life indices) and its gained vertices gained[gained_offsets[i] .. gained_offsets[i + 1])
    // (dense vertex indices).
    std::vector<std::uint32_t> child_offsets{0};
    std::vector<std::uint32_t> children;
    std::vector<std::uint32_t> gained_offsets{0};
    std::vector<std::uint32_t> gained;

    // The lives by the steps at which they are present: a centred interval tree over the positions
    // p = step + 1 in an implicit binary tree (node c covers c - 2^z + 1 .. c + 2^z - 1 with z the
    // trailing zero count of c). Life i, present after the steps birth .. death - 1, sits at the node
    // of most trailing zeros in birth + 1 .. death. Node c's lives are alive_by_birth and
    // alive_by_death[alive_offsets[c] .. alive_offsets[c + 1]), sorted by (q, birth step) and by
    // (q, death step descending).
    std::vector<std::uint32_t> alive_offsets;
    std::vector<std::uint32_t> alive_by_birth;
    std::vector<std::uint32_t> alive_by_death;

    std::uint32_t life_count() const { return static_cast<std::uint32_t>(q.size()); }
    std::uint32_t step_count() const { return static_cast<std::uint32_t>(step_weights.size()); }
    bool survives(std::uint32_t life) const { return death_step[life] == step_count(); }
    double birth_weight(std::uint32_t life) const { return step_weights[birth_step[life]]; }
    // For a survivor, the last weight.
    double death_weight(std::uint32_t life) const {
        return step_weights[survives(life) ? step_count() - 1 : death_step[life]];
    }
    std::span<const std::uint32_t> children_of(std::uint32_t life) const {
        return std::span<const std::uint32_t>(children).subspan(child_offsets[life],
                                                                child_offsets[life + 1] - child_offsets[life]);
    }
    std::span<const std::uint32_t> gained_by(std::uint32_t life) const {
        return std::span<const std::uint32_t>(gained).subspan(gained_offsets[life],
                                                              gained_offsets[life + 1] - gained_offsets[life]);
    }
};

// The history of the lives of calculate_persistent_q_components(edges, max_q), which it expands to
// exactly (as a multiset of records). Cost: that of following the growing complex (which still merges
// and reports the changed components' vertex sets), plus per born life its parts and a lookup of each
// vertex of the step's new cliques in them, plus the canonical sort, O(lives + steps) but for lives
// alike in death, birth, q and smallest vertex, whose vertex sets are read to order them. Memory
// beyond the complex's live components: the history itself. Throws SizeLimitExceeded past 2^32 - 1
// lives, children or gained vertices.
PersistenceHistory calculate_persistence_history(std::vector<WeightedEdge> edges, CliqueBound max_q,
                                                 const Interrupt& interrupt = {});

// Reads lives' vertex sets by a walk over the merges: each descendant once, each vertex reported once
// however many parts hold it, the walk ending as soon as all of a life's vertices are found. A life
// of size k costs O(k log k) for the sort plus the descendants walked and their gained vertices: O(k)
// of them at level 0, where parts are disjoint; at higher levels also the vertices that parts share.
// Holds O(lives + vertices) of marks; one reader per thread.
class LifeVertices {
public:
    explicit LifeVertices(const PersistenceHistory& history);

    // Life's vertices as dense indices, ascending; valid until the next call.
    std::span<const std::uint32_t> dense(std::uint32_t life);
    // Life's vertices as labels, ascending.
    std::vector<Vertex> labels(std::uint32_t life);

private:
    const PersistenceHistory& history_;
    std::vector<std::uint32_t> life_mark_, vertex_mark_;
    std::uint32_t mark_ = 0;
    std::vector<std::uint32_t> stack_, out_;
};

// The lives of level q alive at `weight`, that is present after every edge of weight <= weight has
// been added: born at a weight <= weight and not dead by it (a life that dies at `weight` is gone;
// survivors are alive from their birth on). Appended to `out` in an order fixed by the history (sort
// the indices for the canonical one). O(log steps * log lives + the lives reported). NaN: none.
// The history must come from calculate_persistence_history (which builds the index).
void lives_alive_at(const PersistenceHistory& history, double weight, Level q, std::vector<std::uint32_t>& out);

// Every life as a record (labels ascending; a survivor's death the last weight), in the canonical
// order: deaths non-decreasing. Costs the sum of the lives' sizes.
std::vector<PersistenceRecord> expand_history(const PersistenceHistory& history, const Interrupt& interrupt = {});

}  // namespace facetry

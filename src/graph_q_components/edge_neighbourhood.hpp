// What a new edge {u, v} needs of the graph around it, gathered in one pass over the rows of the
// common neighbours.
//
// - The common neighbours P = N(u) ∩ N(v) and the graph they induce, with local ids 0..|P|-1 in
//   ascending vertex order (so ascending orders carry over): the new maximal cliques are {u, v} plus
//   the maximal cliques of this small graph, and the K-cliques through the edge are {u, v} plus its
//   (K-2)-cliques.
// - For each end a with other end b, the vertices A = N(a) - N(b) - {b} adjacent to a alone, and for
//   each common neighbour its neighbours in A as a bit mask over A. A vertex extending C - {b} (for a
//   new maximal clique C = {u, v} + M) is adjacent to a, so lies in N(a), and is not a common
//   neighbour (M is maximal among those): it lies in A. The masks make the extensions of all new
//   cliques one AND of |M| masks each instead of |M| row intersections.
//
// Cost of build: O(sum of the degrees of P) plus O(|P| |A| / 64) for the masks; an extension costs
// O(|M| |A| / 64) plus one row scan per vertex it adds.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/ids.hpp"

namespace facetry {

class EdgeNeighbourhood {
public:
    explicit EdgeNeighbourhood(std::uint32_t vertex_count) : kind_(vertex_count, kElsewhere), index_(vertex_count) {}

    // rows[x]: the ascending neighbours of x in the graph that already holds the edge {u, v}.
    void build(std::uint32_t u, std::uint32_t v, const std::vector<std::vector<std::uint32_t>>& rows);

    std::span<const std::uint32_t> common() const { return common_; }  // ascending vertices
    std::uint32_t vertex(std::uint32_t local) const { return common_[local]; }
    std::span<const std::uint32_t> local_row(std::uint32_t local) const {
        return {local_rows_.data() + local_offsets_[local], local_rows_.data() + local_offsets_[local + 1]};
    }

    // Appends to `out` the vertices that extend rest - {b} greedily (each added vertex adjacent to all
    // before it) to a maximal clique of the graph without the edge, for the end a = u (side 0) or
    // a = v (side 1), b the other end; `rest_locals` are the local ids of the clique's part in P.
    void extend(int side, std::span<const std::uint32_t> rest_locals, std::vector<std::uint32_t>& out);

private:
    static constexpr std::uint8_t kElsewhere = 0, kCommon = 1, kAloneU = 2, kAloneV = 3;  // kAloneU + side

    struct Side {
        std::vector<std::uint32_t> alone;           // A, ascending
        std::uint32_t words = 0;                    // 64-bit words per mask over A
        std::vector<std::uint64_t> common_masks;    // per local id of P: its neighbours in A
        std::vector<std::uint32_t> own_mask_at;     // per index in A: offset of its mask in own_masks, or kNoId
        std::vector<std::uint64_t> own_masks;       // masks of A's own vertices among A, made on demand
    };

    const std::uint64_t* own_mask(int side, std::uint32_t index);

    const std::vector<std::vector<std::uint32_t>>* rows_ = nullptr;
    void clear_tags();

    std::vector<std::uint8_t> kind_;     // vertex -> which of this edge's lists holds it
    std::vector<std::uint32_t> index_;   // vertex -> its position in that list
    std::vector<std::uint32_t> common_;
    std::vector<std::uint32_t> local_offsets_, local_rows_;
    Side sides_[2];
    std::vector<std::uint64_t> scratch_;
};

}  // namespace facetry

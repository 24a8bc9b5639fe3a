// Links between the maximal cliques of a small graph that connect, for every clique T, the maximal
// cliques holding T through links whose both ends hold T.
//
// A flip of a maximal clique K by a vertex y outside K is the greedy completion K' of
// (K ∩ N(y)) + y (each added vertex the smallest adjacent to all so far); K ∩ K' = K ∩ N(y). If K1
// and K2 both hold T, flip K1 by some y in K2 - K1: T and K1 ∩ K2 lie in N(y), so the flip K' still
// holds T and shares (K1 ∩ K2) + y with K2, one vertex more than K1 did. Repeating reaches K2. So the
// flips of every maximal clique by every outside vertex give exactly the joins "share at least
// t vertices" for all t at once, as a union of links, each link K–K' counting |K ∩ N(y)| shared
// vertices. Vertices and cliques are bit sets over the small graph's local ids.
//
// Cost: O(p / 64) to count what a flip of K by y shares, O(c (p / 64)) to complete it for
// c = |K ∩ N(y)|, plus the completion's steps and one hash lookup; p bits of storage per clique.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "lib/bit_rows.hpp"
#include "lib/interrupt.hpp"

namespace facetry {

class CliqueFlips {
public:
    // The graph on local ids 0..p-1 (row(x): ascending neighbours of x) and its maximal cliques.
    template <class Row>
    void reset(std::uint32_t p, Row&& row) {
        words_ = static_cast<std::uint32_t>(words_for(p));
        rows_.assign(std::size_t{p} * words_, 0);
        for (std::uint32_t x = 0; x < p; ++x) {
            for (const std::uint32_t y : row(x)) set_bit(rows_.data() + std::size_t{x} * words_, y);
        }
        p_ = p;
        cliques_.clear();
        count_ = 0;
    }
    void add_clique(std::span<const std::uint32_t> locals);

    struct Flip {
        std::uint32_t clique, by;  // flip of clique `clique` by the vertex `by`
    };
    // The flips sharing from..below-1 vertices, grouped by that count: flips_sharing(c) lists those
    // sharing c. Counting costs O(p / 64) per (clique, outside vertex).
    void list_flips(std::uint32_t from, std::uint32_t below, const Interrupt& interrupt);
    std::span<const Flip> flips_sharing(std::uint32_t shared) const {
        if (shared + 1 >= flip_start_.size()) return {};
        return std::span<const Flip>(flips_).subspan(flip_start_[shared], flip_start_[shared + 1] - flip_start_[shared]);
    }
    // The clique the flip ends in: the greedy completion of (K ∩ N(y)) + y, looked up.
    std::uint32_t complete(Flip flip);

private:
    const std::uint64_t* row(std::uint32_t x) const { return rows_.data() + std::size_t{x} * words_; }
    const std::uint64_t* clique(std::uint32_t i) const { return cliques_.data() + std::size_t{i} * words_; }
    std::uint64_t hash(const std::uint64_t* bits) const;
    void build_table();
    std::uint32_t find(const std::uint64_t* bits) const;  // index of the clique with these bits

    std::uint32_t p_ = 0, words_ = 0, count_ = 0;
    std::vector<std::uint64_t> rows_;     // p bit sets
    std::vector<std::uint64_t> cliques_;  // count_ bit sets
    std::vector<std::uint32_t> table_;    // open addressing over clique indices
    std::vector<std::uint64_t> grown_, candidates_;
    std::vector<Flip> flips_;
    std::vector<std::uint32_t> flip_start_, shared_of_;
};

}  // namespace facetry

// The later neighbours of one vertex v, c_0 < ... < c_{k-1} (its row in an orientation), as bit
// positions 0..k-1, with the bit rows over them that the clique searches from v run on: intersecting
// candidate sets is then one word AND per 64 candidates and weighing one a popcount. Row i holds the
// candidates adjacent to c_i: those later than c_i (oriented rows, along which every clique through v
// is one chain) or all of them (symmetric rows). Another vertex x is given the row of the candidates in
// its own later row, which holds all of them that it sees when x is earlier than v.
// Loading costs O(Σ later-degree) over the candidates and k ceil(k / 64) words; over the degeneracy
// orientation k <= d, so loading every vertex costs O(m d) in all.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graph_q_components/adjacency.hpp"
#include "lib/bit_rows.hpp"
#include "lib/interrupt.hpp"

namespace facetry {

class LaterNeighbourhood {
public:
    enum class Rows { oriented, symmetric };

    // Loads v's later neighbours in `later`, whose vertices are numbered along its orientation.
    void load(const Adjacency& later, std::uint32_t v, Rows rows, const Interrupt& interrupt) {
        if (slot_.size() < later.vertex_count()) slot_.resize(later.vertex_count(), 0);
        for (const std::uint32_t c : candidates_) slot_[c] = 0;
        const std::span<const std::uint32_t> row = later.neighbours_of(v);
        candidates_.assign(row.begin(), row.end());
        const std::size_t k = candidates_.size();
        words_ = words_for(k);
        for (std::size_t i = 0; i < k; ++i) slot_[candidates_[i]] = static_cast<std::uint32_t>(i + 1);
        rows_.assign(k * words_, 0);
        if (rows == Rows::symmetric) {
            fill<true>(later, interrupt);
        } else {
            fill<false>(later, interrupt);
        }
    }

    std::size_t size() const { return candidates_.size(); }
    std::size_t words() const { return words_; }  // per row
    std::uint32_t candidate(std::size_t i) const { return candidates_[i]; }
    const std::uint64_t* row(std::size_t i) const { return &rows_[i * words_]; }

    // Appends the row of x (the loaded candidates in x's later row) to `out` and returns true, or
    // appends nothing and returns false when x sees none of them. O(later-degree of x).
    bool append_row_of(const Adjacency& later, std::uint32_t x, std::vector<std::uint64_t>& out) const {
        const std::size_t at = out.size();
        out.resize(at + words_, 0);
        bool sees = false;
        for (const std::uint32_t w : later.neighbours_of(x)) {
            if (const std::uint32_t j = slot_[w]) {
                set_bit(&out[at], j - 1);
                sees = true;
            }
        }
        if (!sees) out.resize(at);
        return sees;
    }

private:
    template <bool kSymmetric>
    void fill(const Adjacency& later, const Interrupt& interrupt) {
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            interrupt.tick();
            for (const std::uint32_t w : later.neighbours_of(candidates_[i])) {
                if (const std::uint32_t j = slot_[w]) {
                    set_bit(&rows_[i * words_], j - 1);
                    if constexpr (kSymmetric) set_bit(&rows_[(j - 1) * words_], i);
                }
            }
        }
    }

    std::vector<std::uint32_t> slot_;        // by vertex: 1 + its position among the candidates, else 0
    std::vector<std::uint32_t> candidates_;  // bit position -> vertex, ascending
    std::size_t words_ = 0;
    std::vector<std::uint64_t> rows_;        // per candidate: the candidates it sees, `words_` words
};

}  // namespace facetry

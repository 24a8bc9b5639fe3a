#include "graph_q_components/clique_flips.hpp"

#include <algorithm>
#include <bit>
#include <span>

#include "lib/bit_rows.hpp"
#include "lib/ids.hpp"
#include "lib/internal_failure.hpp"
#include "lib/seeded_hash.hpp"

namespace facetry {

namespace {
}

void CliqueFlips::add_clique(std::span<const std::uint32_t> locals) {
    // Resizing may move the storage, so the write pointer is taken afterwards; pointers from
    // clique() do not survive this call.
    cliques_.resize(cliques_.size() + words_, 0);
    std::uint64_t* bits = cliques_.data() + std::size_t{count_} * words_;
    for (const std::uint32_t x : locals) set_bit(bits, x);
    ++count_;
}

std::uint64_t CliqueFlips::hash(const std::uint64_t* bits) const {
    return hash_values(std::span<const std::uint64_t>(bits, words_));
}

void CliqueFlips::build_table() {
    std::size_t capacity = 2;
    while (capacity < 2 * std::size_t{count_}) capacity *= 2;
    table_.assign(capacity, kNoId);
    for (std::uint32_t i = 0; i < count_; ++i) {
        std::size_t slot = static_cast<std::size_t>(hash(clique(i))) & (capacity - 1);
        while (table_[slot] != kNoId) slot = (slot + 1) & (capacity - 1);
        table_[slot] = i;
    }
}

std::uint32_t CliqueFlips::find(const std::uint64_t* bits) const {
    const std::size_t mask = table_.size() - 1;
    for (std::size_t slot = static_cast<std::size_t>(hash(bits)) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t i = table_[slot];
        ensure(i != kNoId, "a flip of a maximal clique is not among the maximal cliques");
        if (std::equal(bits, bits + words_, clique(i))) return i;
    }
}

// The greedy completion of (K_i ∩ N(y)) + y: the vertices adjacent to all of it, then repeatedly the
// smallest candidate, keeping the candidates adjacent to it.
void CliqueFlips::list_flips(std::uint32_t from, std::uint32_t below, const Interrupt& interrupt) {
    build_table();
    below = std::min(below, p_ + 1);  // a flip shares at most p vertices
    flips_.clear();
    shared_of_.clear();
    flip_start_.assign(std::size_t{below} + 1, 0);
    for (std::uint32_t i = 0; i < count_; ++i) {
        const std::uint64_t* k = clique(i);
        for (std::uint32_t w = 0; w < words_; ++w) {
            std::uint64_t outside = ~k[w];
            if (w + 1 == words_) outside &= last_word_mask(p_);
            for (; outside != 0; outside &= outside - 1) {
                const std::uint32_t y = w * 64 + static_cast<std::uint32_t>(std::countr_zero(outside));
                const std::uint64_t* neighbours = row(y);
                std::uint32_t shared = 0;
                for (std::uint32_t v = 0; v < words_; ++v) shared += static_cast<std::uint32_t>(std::popcount(k[v] & neighbours[v]));
                interrupt.tick();
                if (shared < from || shared >= below) continue;
                flips_.push_back({i, y});
                shared_of_.push_back(shared);
                ++flip_start_[shared + 1];
            }
        }
    }
    // Counting sort by the shared count.
    for (std::uint32_t c = 0; c < below; ++c) flip_start_[c + 1] += flip_start_[c];
    std::vector<std::uint32_t> at(flip_start_.begin(), flip_start_.end() - 1);
    std::vector<Flip> sorted(flips_.size());
    for (std::size_t f = 0; f < flips_.size(); ++f) sorted[at[shared_of_[f]]++] = flips_[f];
    flips_.swap(sorted);
}

std::uint32_t CliqueFlips::complete(Flip flip) {
    const std::uint32_t i = flip.clique, y = flip.by;
    const std::uint64_t* k = clique(i);
    const std::uint64_t* neighbours = row(y);
    grown_.resize(words_);
    // In the path 0-1-2, flipping {0, 1} by 2 keeps 1; no vertex is adjacent to both 1 and 2, so
    // the result is {1, 2}.
    candidates_.assign(neighbours, neighbours + words_);
    for (std::uint32_t w = 0; w < words_; ++w) grown_[w] = k[w] & neighbours[w];
    for (std::uint32_t w = 0; w < words_; ++w) {
        for (std::uint64_t bits = grown_[w]; bits != 0; bits &= bits - 1) {
            const std::uint64_t* other = row(w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits)));
            for (std::uint32_t v = 0; v < words_; ++v) candidates_[v] &= other[v];
        }
    }
    set_bit(grown_.data(), y);
    // Candidates are only ever removed, so the scan never goes back a word. Taking x must clear
    // its own bit through its row, which relies on no vertex being its own neighbour; otherwise
    // the loop would not end.
    for (std::uint32_t w = 0; w < words_;) {
        if (candidates_[w] == 0) {
            ++w;
            continue;
        }
        const std::uint32_t x = w * 64 + static_cast<std::uint32_t>(std::countr_zero(candidates_[w]));
        set_bit(grown_.data(), x);
        const std::uint64_t* other = row(x);
        for (std::uint32_t v = w; v < words_; ++v) candidates_[v] &= other[v];
    }
    // With no candidate left the set is maximal, so the lookup expects to find it.
    return find(grown_.data());
}

}  // namespace facetry

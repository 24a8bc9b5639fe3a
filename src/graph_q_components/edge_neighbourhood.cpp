#include "graph_q_components/edge_neighbourhood.hpp"

#include <algorithm>
#include <bit>

#include "lib/bit_rows.hpp"
#include "lib/ids.hpp"
#include "lib/sorted_intersection.hpp"

namespace facetry {

void EdgeNeighbourhood::clear_tags() {
    // Resets through the previous edge's lists, so it must run before they are overwritten. Stale
    // `index_` entries are harmless, being read only under a matching tag.
    for (const std::uint32_t x : common_) kind_[x] = kElsewhere;
    for (const Side& side : sides_) {
        for (const std::uint32_t x : side.alone) kind_[x] = kElsewhere;
    }
}

void EdgeNeighbourhood::build(std::uint32_t u, std::uint32_t v, const std::vector<std::vector<std::uint32_t>>& rows) {
    clear_tags();
    rows_ = &rows;
    intersect_sorted(rows[u], rows[v], common_);
    for (std::uint32_t i = 0; i < common_.size(); ++i) {
        kind_[common_[i]] = kCommon;
        index_[common_[i]] = i;
    }
    const std::uint32_t ends[2] = {u, v};
    for (int a = 0; a < 2; ++a) {
        // A: the neighbours of a that are neither common nor b, read off the tags in row order.
        Side& side = sides_[a];
        const std::vector<std::uint32_t>& row = rows[ends[a]];
        const std::uint32_t b = ends[1 - a];
        side.alone.resize(row.size());
        std::uint32_t count = 0;
        for (const std::uint32_t x : row) {
            if (kind_[x] == kCommon || x == b) continue;
            kind_[x] = static_cast<std::uint8_t>(kAloneU + a);
            index_[x] = count;
            side.alone[count++] = x;
        }
        side.alone.resize(count);
        side.words = static_cast<std::uint32_t>(words_for(count));
        side.common_masks.assign(common_.size() * side.words, 0);
        side.own_mask_at.assign(count, kNoId);
        side.own_masks.clear();
    }
    // One scan of each common neighbour's row fills its local row and its two masks.
    local_offsets_.assign(1, 0);
    local_rows_.clear();
    for (std::uint32_t local = 0; local < common_.size(); ++local) {
        for (const std::uint32_t x : rows[common_[local]]) {
            const std::uint8_t kind = kind_[x];
            if (kind == kCommon) {
                local_rows_.push_back(index_[x]);
            } else if (kind != kElsewhere) {
                Side& side = sides_[kind - kAloneU];
                set_bit(side.common_masks.data() + std::size_t{local} * side.words, index_[x]);
            }
        }
        local_offsets_.push_back(static_cast<std::uint32_t>(local_rows_.size()));
    }
}

const std::uint64_t* EdgeNeighbourhood::own_mask(int a, std::uint32_t index) {
    Side& side = sides_[a];
    if (side.own_mask_at[index] == kNoId) {
        side.own_mask_at[index] = static_cast<std::uint32_t>(side.own_masks.size());
        side.own_masks.resize(side.own_masks.size() + side.words, 0);
        std::uint64_t* mask = side.own_masks.data() + side.own_mask_at[index];
        for (const std::uint32_t x : (*rows_)[side.alone[index]]) {
            if (kind_[x] == kAloneU + a) set_bit(mask, index_[x]);
        }
    }
    return side.own_masks.data() + side.own_mask_at[index];
}

void EdgeNeighbourhood::extend(int a, std::span<const std::uint32_t> rest_locals, std::vector<std::uint32_t>& out) {
    Side& side = sides_[a];
    scratch_.assign(side.words, ~std::uint64_t{0});
    if (!side.alone.empty()) scratch_.back() = last_word_mask(side.alone.size());
    bool any = side.words > 0;
    for (const std::uint32_t m : rest_locals) {
        if (!any) break;
        const std::uint64_t* mask = side.common_masks.data() + std::size_t{m} * side.words;
        std::uint64_t seen = 0;
        for (std::uint32_t w = 0; w < side.words; ++w) seen |= (scratch_[w] &= mask[w]);
        any = seen != 0;
    }
    // Greedy: take the first remaining vertex, keep those adjacent to it, until none is left.
    for (std::uint32_t w = 0; any && w < side.words;) {
        if (scratch_[w] == 0) {
            ++w;
            continue;
        }
        const std::uint32_t index = w * 64 + static_cast<std::uint32_t>(std::countr_zero(scratch_[w]));
        out.push_back(side.alone[index]);
        const std::uint64_t* mask = own_mask(a, index);
        for (std::uint32_t k = w; k < side.words; ++k) scratch_[k] &= mask[k];
    }
}

}  // namespace facetry

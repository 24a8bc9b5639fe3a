#include "lib/overlap_top_down.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <numeric>

#include "lib/bit_rows.hpp"
#include "lib/ids.hpp"

namespace facetry {
namespace {

// std::popcount is a library call where the target has no popcount instruction (x86-64 before
// -mpopcnt): the passes take one per index entry met, so without the instruction the bits are
// summed in place, in parallel within the word (as in Hacker's Delight, 5-2).
inline std::uint32_t bits_set(std::uint64_t word) {
#if defined(__POPCNT__) || !(defined(__x86_64__) || defined(__i386__))
    return static_cast<std::uint32_t>(std::popcount(word));
#else
    word -= (word >> 1) & 0x5555555555555555u;
    word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
    word = (word + (word >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<std::uint32_t>((word * 0x0101010101010101u) >> 56);
#endif
}

}  // namespace

std::uint32_t first_popular_vertex(const SetFamily& family) {
    return family.vertex_count > 64 ? family.vertex_count - 64 : 0;
}

std::uint64_t popular_incidences(const SetFamily& family, const Interrupt& interrupt) {
    const std::uint32_t first = first_popular_vertex(family);
    std::uint64_t popular = 0;
    for (std::size_t k = 0; k < family.vertices.size(); ++k) {
        popular += family.vertices[k] >= first ? 1u : 0u;
        if (k % 4096 == 0) interrupt.tick();
    }
    return popular;
}

TopDownPasses::TopDownPasses(const SetFamily& family, Dsu& classes, const Interrupt& interrupt,
                             const std::vector<std::uint32_t>& container)
    : family_(family), classes_(classes), interrupt_(interrupt), container_(container), root_(family.count()), seen_(family.count(), 0),
      joined_(family.count(), 0), searched_(family.count(), 0), first_root_(family.vertex_count), in_play_(family.vertex_count, 0),
      index_start_(family.vertex_count), index_end_(family.vertex_count),
      in_search_(words_for(family.vertex_count), 0),
      first_popular_(first_popular_vertex(family)),
      popular_(family.count(), 0), unpopular_(family.count(), 0) {
    for (std::uint32_t s = 0; s < family.count(); ++s) {
        const auto vertices = family.set(s);
        std::uint32_t unpopular = 0;
        for (const std::uint32_t v : vertices) {
            if (v < first_popular_) {
                ++unpopular;
            } else {
                popular_[s] |= std::uint64_t{1} << (v - first_popular_);
            }
        }
        unpopular_[s] = unpopular;
        interrupt.tick();
    }
}

// The popular vertices of set s after vertex v (of s), as bits.
std::uint64_t TopDownPasses::popular_after(std::uint32_t s, std::uint32_t v) const {
    if (v < first_popular_) return popular_[s];
    const std::uint32_t bit = v - first_popular_;
    return bit == 63 ? 0 : popular_[s] & (~std::uint64_t{0} << (bit + 1));
}

// The index groups each list by the classes at its build. When the searches have since merged many
// of them, a search meets one stale block per merged class and list: on a family where every set
// shares a popular vertex and one search joins them all (a sunflower), each later search would walk
// the whole list again. So the index is rebuilt once the stale blocks met outweigh its build, and the
// pass ends once one class is left; the sets that searched already have joined every partner.
void TopDownPasses::join_sharing(std::uint32_t shared, std::uint32_t taking_part) {
    ++join_;
    for (std::uint32_t s = 0; s < taking_part; ++s) {
        if (contained(s)) classes_.unite(container_[s], s);
    }
    bool rebuilt = true;
    while (rebuilt) {
        ++pass_;
        const std::uint64_t incidences = find_live_vertices(taking_part);
        if (incidences == 0) return;
        const std::uint32_t largest = group_by_class(taking_part);
        build_index(shared, taking_part);
        stale_budget_ = incidences + index_.size();
        rebuilt = false;
        for (std::uint32_t s = 0; s < taking_part && !rebuilt; ++s) {
            if (searched_[s] == join_ || root_[s] == largest || contained(s)) continue;
            search_from(s, shared);
            searched_[s] = join_;
            if (classes_left_ == 1) return;
            rebuilt = stale_budget_ == 0;
        }
    }
}

// Marks as live the vertices held by two classes (first_root_ == kNoId); returns the incidences of
// the sets taking part, or 0 when they form one class: nothing to join.
std::uint64_t TopDownPasses::find_live_vertices(std::uint32_t taking_part) {
    played_.clear();
    bool several = false;
    for (std::uint32_t s = 0; s < taking_part; ++s) {
        root_[s] = classes_.find(s);
        several = several || root_[s] != root_[0];
        interrupt_.tick();
    }
    if (!several) return 0;
    std::uint64_t incidences = 0;
    for (std::uint32_t s = 0; s < taking_part; ++s) {
        if (contained(s)) continue;  // its vertices are its container's, in its container's class
        incidences += family_.size_of(s);
        for (const std::uint32_t v : family_.set(s)) {
            if (in_play_[v] != pass_) {
                in_play_[v] = pass_;
                first_root_[v] = root_[s];
                played_.push_back(v);
            } else if (first_root_[v] != root_[s]) {
                first_root_[v] = kNoId;
            }
        }
        interrupt_.tick();
    }
    return incidences;
}

// The sets taking part in ascending order of their root; returns the root of the largest class.
// Every pair to join has an end outside that class, so only the other sets search.
std::uint32_t TopDownPasses::group_by_class(std::uint32_t taking_part) {
    class_start_.assign(std::size_t{taking_part} + 1, 0);
    for (std::uint32_t s = 0; s < taking_part; ++s) ++class_start_[root_[s] + 1];
    std::uint32_t largest = 0;
    classes_left_ = 0;
    for (std::uint32_t r = 0; r < taking_part; ++r) {
        classes_left_ += class_start_[r + 1] != 0 ? 1u : 0u;
        if (class_start_[r + 1] > class_start_[largest + 1]) largest = r;
    }
    std::partial_sum(class_start_.begin(), class_start_.end(), class_start_.begin());
    by_class_.resize(taking_part);
    for (std::uint32_t s = 0; s < taking_part; ++s) by_class_[class_start_[root_[s]]++] = s;
    return largest;
}

// Each live vertex's list of the sets holding it in their prefix, grouped by class in ascending
// root order, each entry knowing where its class's block ends, so that a search skips the blocks
// of its own class and of the classes it has joined.
void TopDownPasses::build_index(std::uint32_t shared, std::uint32_t taking_part) {
    for (const std::uint32_t v : played_) index_end_[v] = 0;
    for (std::uint32_t s = 0; s < taking_part; ++s) {
        if (contained(s)) continue;
        for (const std::uint32_t v : family_.prefix(s, shared - 1)) index_end_[v] += is_live(v) ? 1u : 0u;
    }
    std::uint32_t total = 0;
    for (const std::uint32_t v : played_) {
        index_start_[v] = total;
        total += index_end_[v];
        index_end_[v] = index_start_[v];
    }
    index_.resize(total);
    for (const std::uint32_t s : by_class_) {
        if (contained(s)) continue;
        const auto vertices = family_.set(s);
        const auto size = static_cast<std::uint32_t>(vertices.size());
        const std::uint32_t begin = family_.offsets[s];
        for (std::uint32_t i = 0; i + shared <= size; ++i) {
            if (!is_live(vertices[i])) continue;
            const std::uint32_t unpopular = unpopular_[s] > i + 1 ? unpopular_[s] - (i + 1) : 0;
            index_[index_end_[vertices[i]]++] = {s, root_[s], 0, begin + i + 1, unpopular,
                                                 popular_after(s, vertices[i])};
        }
        interrupt_.tick();
    }
    for (const std::uint32_t v : played_) {
        std::uint32_t block_end = index_end_[v];
        for (std::uint32_t k = index_end_[v]; k-- > index_start_[v];) {
            if (k + 1 < index_end_[v] && index_[k + 1].root != index_[k].root) block_end = k + 1;
            index_[k].block_end = block_end;
        }
    }
}

// Whether `rest`, the vertices of a set after its first common one with the searching set s, holds
// `needed` more of s's vertices: those after the first common one in s as well, since both are
// ascending. One bit test per vertex, stopping once the rest cannot reach `needed`.
bool TopDownPasses::rest_shares(std::span<const std::uint32_t> rest, std::uint32_t needed) const {
    std::uint32_t shared = 0;
    for (std::size_t k = 0; k < rest.size(); ++k) {
        if (shared + (rest.size() - k) < needed) return false;
        shared += static_cast<std::uint32_t>(test_bit(in_search_.data(), rest[k]));
        if (shared == needed) return true;
    }
    return shared >= needed;
}

void TopDownPasses::search_from(std::uint32_t s, std::uint32_t shared) {
    const auto vertices = family_.set(s);
    const auto size = static_cast<std::uint32_t>(vertices.size());
    ++search_;
    for (const std::uint32_t v : vertices) set_bit(in_search_.data(), v);
    const std::uint64_t popular = popular_[s];
    std::uint32_t current = classes_.find(s);
    joined_[root_[s]] = search_;
    const Entry* const list = index_.data();
    const std::uint32_t* const rest_of = family_.vertices.data();
    const std::uint32_t needed = shared - 1;  // shared vertices after the first common one
    for (std::uint32_t i = 0; i + shared <= size; ++i) {
        if (!is_live(vertices[i])) continue;
        const std::uint32_t unpopular_after = unpopular_[s] > i + 1 ? unpopular_[s] - (i + 1) : 0;
        std::uint32_t at = index_start_[vertices[i]];
        const std::uint32_t last = index_end_[vertices[i]];
        while (at != last) {
            const Entry& entry = list[at];
            if (joined_[entry.root] == search_) {  // s's class, or one joined to it in this search
                at = entry.block_end;
                continue;
            }
            ++at;
            interrupt_.tick();
            // Both ends search unless one is in the largest class: the first to search counts the pair.
            if (searched_[entry.set] == join_) continue;
            // The bound from the entry alone: the popular vertices shared, plus at most as many
            // unpopular ones as either rest holds. It turns away most pairs before any look-up.
            const auto shared_popular = bits_set(entry.popular & popular);
            if (shared_popular + std::min(entry.unpopular, unpopular_after) < needed) continue;
            if (seen_[entry.set] == search_) continue;
            seen_[entry.set] = search_;
            if (classes_.find(entry.set) != current) {
                if (shared_popular < needed &&
                    !rest_shares({rest_of + entry.rest_begin, entry.unpopular}, needed - shared_popular)) {
                    continue;
                }
                classes_.unite(s, entry.set);
                current = classes_.find(s);
                --classes_left_;
            } else if (stale_budget_ > 0) {
                --stale_budget_;  // a block of a class merged into s's since the build
            }
            joined_[entry.root] = search_;
            at = entry.block_end;
        }
    }
    for (const std::uint32_t v : vertices) clear_word_of(in_search_.data(), v);
}

}  // namespace facetry

#include "lib/overlap_top_down.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace facetry {

TopDownPasses::TopDownPasses(const SetFamily& family, Dsu& classes, const Interrupt& interrupt)
    : family_(family), classes_(classes), interrupt_(interrupt), root_(family.count()), seen_(family.count(), 0),
      joined_(family.count(), 0), searched_(family.count(), 0), first_root_(family.vertex_count), in_play_(family.vertex_count, 0),
      index_start_(family.vertex_count), index_end_(family.vertex_count),
      in_search_((std::size_t{family.vertex_count} + 63) / 64, 0) {}

// The index groups each list by the classes at its build. When the searches have since merged many
// of them, a search meets one stale block per merged class and list: on a family where every set
// shares a popular vertex and one search joins them all (a sunflower), each later search would walk
// the whole list again. So the index is rebuilt once the stale blocks met outweigh its build, and the
// pass ends once one class is left; the sets that searched already have joined every partner.
void TopDownPasses::join_sharing(std::uint32_t weight, std::uint32_t taking_part) {
    ++join_;
    bool rebuilt = true;
    while (rebuilt) {
        ++pass_;
        const std::uint64_t incidences = find_live_vertices(taking_part);
        if (incidences == 0) return;
        const std::uint32_t largest = group_by_class(taking_part);
        build_index(weight, taking_part);
        stale_budget_ = incidences + index_.size();
        rebuilt = false;
        for (std::uint32_t s = 0; s < taking_part && !rebuilt; ++s) {
            if (searched_[s] == join_ || root_[s] == largest) continue;
            search_from(s, weight);
            searched_[s] = join_;
            if (classes_left_ == 1) return;
            rebuilt = stale_budget_ == 0;
        }
    }
}

// Marks as live the vertices held by two classes (first_root_ == kNone); returns the incidences of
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
        incidences += family_.size_of(s);
        for (const std::uint32_t v : family_.set(s)) {
            if (in_play_[v] != pass_) {
                in_play_[v] = pass_;
                first_root_[v] = root_[s];
                played_.push_back(v);
            } else if (first_root_[v] != root_[s]) {
                first_root_[v] = kNone;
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
void TopDownPasses::build_index(std::uint32_t weight, std::uint32_t taking_part) {
    for (const std::uint32_t v : played_) index_end_[v] = 0;
    for (std::uint32_t s = 0; s < taking_part; ++s) {
        for (const std::uint32_t v : family_.prefix(s, weight - 1)) index_end_[v] += is_live(v) ? 1u : 0u;
    }
    std::uint32_t total = 0;
    for (const std::uint32_t v : played_) {
        index_start_[v] = total;
        total += index_end_[v];
        index_end_[v] = index_start_[v];
    }
    index_.resize(total);
    for (const std::uint32_t s : by_class_) {
        const auto vertices = family_.set(s);
        const auto size = static_cast<std::uint32_t>(vertices.size());
        for (std::uint32_t i = 0; i + weight <= size; ++i) {
            if (is_live(vertices[i])) index_[index_end_[vertices[i]]++] = {s, i, root_[s], 0};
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
        shared += static_cast<std::uint32_t>((in_search_[rest[k] / 64] >> (rest[k] % 64)) & 1u);
        if (shared == needed) return true;
    }
    return shared >= needed;
}

void TopDownPasses::search_from(std::uint32_t s, std::uint32_t weight) {
    const auto vertices = family_.set(s);
    const auto size = static_cast<std::uint32_t>(vertices.size());
    ++search_;
    for (const std::uint32_t v : vertices) in_search_[v / 64] |= std::uint64_t{1} << (v % 64);
    std::uint32_t current = classes_.find(s);
    joined_[root_[s]] = search_;
    for (std::uint32_t i = 0; i + weight <= size; ++i) {
        if (!is_live(vertices[i])) continue;
        const Entry* const list = index_.data();
        std::uint32_t at = index_start_[vertices[i]];
        const std::uint32_t last = index_end_[vertices[i]];
        while (at != last) {
            const Entry entry = list[at];
            if (joined_[entry.root] == search_) {  // s's class, or one joined to it in this search
                at = entry.block_end;
                continue;
            }
            ++at;
            interrupt_.tick();
            if (seen_[entry.set] == search_) continue;
            seen_[entry.set] = search_;
            // Both ends search unless one is in the largest class: the first to search counts the pair.
            if (searched_[entry.set] == join_) continue;
            if (classes_.find(entry.set) != current) {
                if (!rest_shares(family_.set(entry.set).subspan(entry.position + 1), weight - 1)) continue;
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
    for (const std::uint32_t v : vertices) in_search_[v / 64] = 0;
}

}  // namespace facetry

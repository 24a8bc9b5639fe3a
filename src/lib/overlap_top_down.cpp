#include "lib/overlap_top_down.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace facetry {
namespace {

// All but the last weight - 1 live vertices: two sets sharing `weight` of them share one of these.
std::span<const std::uint32_t> live_prefix(std::span<const std::uint32_t> live, std::uint32_t weight) {
    return live.first(live.size() >= weight ? live.size() - weight + 1 : 0);
}

// Whether ascending a and b have `needed` common entries; stops once they cannot.
bool shares_at_least(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::uint32_t needed) {
    std::size_t i = 0, j = 0;
    std::uint32_t shared = 0;
    while (shared < needed) {
        if (shared + std::min(a.size() - i, b.size() - j) < needed) return false;
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            ++shared;
            ++i;
            ++j;
        }
    }
    return true;
}

}  // namespace

TopDownPass::TopDownPass(const SetFamily& family, Dsu& classes, const Interrupt& interrupt)
    : family_(family), classes_(classes), interrupt_(interrupt), root_(family.count()), seen_(family.count(), 0),
      live_start_(std::size_t{family.count()} + 1), holders_(family.vertex_count, 0),
      in_play_(family.vertex_count, 0), rank_(family.vertex_count), index_start_(family.vertex_count),
      index_end_(family.vertex_count) {}

void TopDownPass::join_sharing(std::uint32_t weight, std::uint32_t taking_part) {
    ++pass_;
    if (!find_live_vertices(taking_part)) return;
    rank_live_vertices(taking_part);
    const std::uint32_t largest = group_by_class(taking_part);
    build_index(weight, taking_part);
    for (std::uint32_t s = 0; s < taking_part; ++s) {
        if (root_[s] != largest) search_from(s, weight);
    }
}

// Counts the holders of each vertex and marks as live those held by two classes (first_root_ ==
// kNone). False when the sets taking part form one class: nothing to join.
bool TopDownPass::find_live_vertices(std::uint32_t taking_part) {
    played_.clear();
    bool several = false;
    for (std::uint32_t s = 0; s < taking_part; ++s) {
        root_[s] = classes_.find(s);
        several = several || root_[s] != root_[0];
        interrupt_.tick();
    }
    if (!several) return false;
    first_root_.resize(family_.vertex_count);
    for (std::uint32_t s = 0; s < taking_part; ++s) {
        for (const std::uint32_t v : family_.set(s)) {
            if (in_play_[v] != pass_) {
                in_play_[v] = pass_;
                holders_[v] = 0;
                first_root_[v] = root_[s];
                played_.push_back(v);
            } else if (first_root_[v] != root_[s]) {
                first_root_[v] = kNone;
            }
            ++holders_[v];
        }
    }
    return true;
}

void TopDownPass::rank_live_vertices(std::uint32_t taking_part) {
    ranked_.clear();
    for (const std::uint32_t v : played_) {
        if (is_live(v)) ranked_.push_back(v);
    }
    std::sort(ranked_.begin(), ranked_.end(), [&](std::uint32_t a, std::uint32_t b) {
        return holders_[a] != holders_[b] ? holders_[a] < holders_[b] : a < b;
    });
    for (std::uint32_t k = 0; k < ranked_.size(); ++k) rank_[ranked_[k]] = k;

    // Each set's live vertices as ascending ranks, rarest first.
    live_.clear();
    for (std::uint32_t s = 0; s < taking_part; ++s) {
        live_start_[s] = static_cast<std::uint32_t>(live_.size());
        for (const std::uint32_t v : family_.set(s)) {
            if (is_live(v)) live_.push_back(rank_[v]);
        }
        std::sort(live_.begin() + live_start_[s], live_.end());
        interrupt_.tick();
    }
    live_start_[taking_part] = static_cast<std::uint32_t>(live_.size());
}

// The sets taking part in ascending order of their root; returns the root of the largest class.
// Every pair to join has an end outside that class, so only the other sets search.
std::uint32_t TopDownPass::group_by_class(std::uint32_t taking_part) {
    class_start_.assign(std::size_t{taking_part} + 1, 0);
    for (std::uint32_t s = 0; s < taking_part; ++s) ++class_start_[root_[s] + 1];
    std::uint32_t largest = 0;
    for (std::uint32_t r = 0; r < taking_part; ++r) {
        if (class_start_[r + 1] > class_start_[largest + 1]) largest = r;
    }
    std::partial_sum(class_start_.begin(), class_start_.end(), class_start_.begin());
    by_class_.resize(taking_part);
    for (std::uint32_t s = 0; s < taking_part; ++s) by_class_[class_start_[root_[s]]++] = s;
    return largest;
}

// Each live vertex's list of the sets holding it in their prefix, grouped by class in ascending
// root order, so that a search skips its own class's block by binary search.
void TopDownPass::build_index(std::uint32_t weight, std::uint32_t taking_part) {
    const auto ranks = static_cast<std::uint32_t>(ranked_.size());
    std::fill(index_end_.begin(), index_end_.begin() + ranks, 0);
    for (std::uint32_t s = 0; s < taking_part; ++s) {
        for (const std::uint32_t v : live_prefix(live_of(s), weight)) ++index_end_[v];
    }
    std::uint32_t total = 0;
    for (std::uint32_t v = 0; v < ranks; ++v) {
        index_start_[v] = total;
        total += index_end_[v];
        index_end_[v] = index_start_[v];
    }
    index_.resize(total);
    for (const std::uint32_t s : by_class_) {
        const std::span<const std::uint32_t> prefix = live_prefix(live_of(s), weight);
        for (std::uint32_t i = 0; i < prefix.size(); ++i) index_[index_end_[prefix[i]]++] = {s, i};
        interrupt_.tick();
    }
}

void TopDownPass::search_from(std::uint32_t s, std::uint32_t weight) {
    const std::span<const std::uint32_t> live = live_of(s);
    const std::span<const std::uint32_t> prefix = live_prefix(live, weight);
    if (prefix.empty()) return;
    ++search_;
    std::uint32_t current = classes_.find(s);
    const std::uint32_t own = root_[s];
    const auto by_root = [&](const Entry& entry, std::uint32_t root) { return root_[entry.set] < root; };
    for (std::uint32_t i = 0; i < prefix.size(); ++i) {
        const Entry* first = index_.data() + index_start_[prefix[i]];
        const Entry* last = index_.data() + index_end_[prefix[i]];
        const Entry* own_begin = std::lower_bound(first, last, own, by_root);
        const Entry* own_end = std::lower_bound(own_begin, last, own + 1, by_root);
        for (const Entry* at = first; at != last; ++at) {
            if (at == own_begin) {
                at = own_end;
                if (at == last) break;
            }
            interrupt_.tick();
            const Entry entry = *at;
            if (seen_[entry.set] == search_) continue;
            seen_[entry.set] = search_;
            const std::size_t other_size = live_start_[entry.set + 1] - live_start_[entry.set];
            if (1 + std::min(live.size() - i - 1, other_size - entry.position - 1) < weight) continue;
            if (classes_.find(entry.set) == current) continue;
            if (shares_at_least(live.subspan(i + 1), live_of(entry.set).subspan(entry.position + 1), weight - 1)) {
                classes_.unite(s, entry.set);
                current = classes_.find(s);
            }
        }
    }
}

}  // namespace facetry

// Intersection of ascending sequences of dense ids.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace facetry {

// Replaces `out` with the entries of ascending `a` that occur in ascending `b`, ascending. When one
// side is much shorter its entries are looked up in the other by binary search over a shrinking
// range: O(s log(l / s)) for lengths s <= l, instead of the merge's O(s + l).
inline void intersect_sorted(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                             std::vector<std::uint32_t>& out) {
    out.clear();
    if (a.empty() || b.empty()) return;
    const bool a_short = a.size() <= b.size();
    const std::span<const std::uint32_t> small = a_short ? a : b;
    const std::span<const std::uint32_t> large = a_short ? b : a;
    if (small.size() * 16 < large.size()) {
        auto from = large.begin();
        for (const std::uint32_t x : small) {
            from = std::lower_bound(from, large.end(), x);
            if (from == large.end()) break;
            if (*from == x) out.push_back(x);
        }
        return;
    }
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            out.push_back(*i);
            ++i;
            ++j;
        }
    }
}

// |a ∩ b| for ascending a and b, by the same two strategies.
inline std::uint32_t count_shared_sorted(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    if (a.empty() || b.empty()) return 0;
    const bool a_short = a.size() <= b.size();
    const std::span<const std::uint32_t> small = a_short ? a : b;
    const std::span<const std::uint32_t> large = a_short ? b : a;
    std::uint32_t shared = 0;
    if (small.size() * 16 < large.size()) {
        auto from = large.begin();
        for (const std::uint32_t x : small) {
            from = std::lower_bound(from, large.end(), x);
            if (from == large.end()) break;
            shared += *from == x ? 1u : 0u;
        }
        return shared;
    }
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++shared;
            ++i;
            ++j;
        }
    }
    return shared;
}

}  // namespace facetry

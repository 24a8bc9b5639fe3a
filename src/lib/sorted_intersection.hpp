// Intersection of ascending sequences of dense ids.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace facetry {

// Calls visit(x) for each x common to ascending a and b, ascending. When one side is much shorter its
// entries are looked up in the other by binary search over a shrinking range: O(s log(l / s)) for
// lengths s <= l, instead of the merge's O(s + l).
template <class Visit>
void for_each_shared_sorted(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, Visit&& visit) {
    if (a.empty() || b.empty()) return;
    const bool a_short = a.size() <= b.size();
    const std::span<const std::uint32_t> small = a_short ? a : b;
    const std::span<const std::uint32_t> large = a_short ? b : a;
    if (small.size() * 16 < large.size()) {
        auto from = large.begin();
        for (const std::uint32_t x : small) {
            from = std::lower_bound(from, large.end(), x);
            if (from == large.end()) return;
            if (*from == x) visit(x);
        }
        return;
    }
    // Neither side's entries below the other's first entry can match.
    auto i = std::lower_bound(a.begin(), a.end(), b.front());
    auto j = std::lower_bound(b.begin(), b.end(), a.front());
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            visit(*i);
            ++i;
            ++j;
        }
    }
}

// Whether ascending `small` lies inside ascending `large`, stopping at the first entry missing: by
// binary search over a shrinking range when `small` is much shorter, O(s log(l / s)), else by a merge.
inline bool includes_sorted(std::span<const std::uint32_t> large, std::span<const std::uint32_t> small) {
    if (small.size() > large.size()) return false;
    if (small.size() * 16 >= large.size()) return std::includes(large.begin(), large.end(), small.begin(), small.end());
    auto from = large.begin();
    for (const std::uint32_t x : small) {
        from = std::lower_bound(from, large.end(), x);
        if (from == large.end() || *from != x) return false;
    }
    return true;
}

// Replaces `out` with a ∩ b, ascending.
inline void intersect_sorted(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                             std::vector<std::uint32_t>& out) {
    out.clear();
    for_each_shared_sorted(a, b, [&](std::uint32_t x) { out.push_back(x); });
}

// |a ∩ b|.
inline std::uint32_t count_shared_sorted(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    std::uint32_t shared = 0;
    for_each_shared_sorted(a, b, [&](std::uint32_t) { ++shared; });
    return shared;
}

}  // namespace facetry

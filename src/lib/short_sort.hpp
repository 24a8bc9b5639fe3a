// Ascending sort of ids in place for the many short lists of the core (sparse rows, small components,
// clique prefixes): by insertion up to 32 elements, where std::sort's set-up and the moves it hands to
// memmove cost more than the few steps, else by std::sort. O(k^2) up to 32 elements, O(k log k) above.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace facetry {

inline void sort_ascending(std::span<std::uint32_t> values) {
    constexpr std::size_t kInsertionSorted = 32;
    if (values.size() > kInsertionSorted) {
        std::sort(values.begin(), values.end());
        return;
    }
    for (std::size_t i = 1; i < values.size(); ++i) {
        const std::uint32_t value = values[i];
        std::size_t at = i;
        for (; at > 0 && values[at - 1] > value; --at) values[at] = values[at - 1];
        values[at] = value;
    }
}

}  // namespace facetry

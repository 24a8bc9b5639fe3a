// Dense ids: vertices, sets, cliques, Dsu elements and slots numbered 0..n-1 in 32 bits.
// The largest 32-bit value is the one "no id" marker, so every count of ids stays below it.
#pragma once

#include <cstdint>
#include <limits>

namespace facetry {

inline constexpr std::uint32_t kNoId = std::numeric_limits<std::uint32_t>::max();

}  // namespace facetry

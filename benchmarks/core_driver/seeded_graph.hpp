// What the thread drivers share: their positional arguments, a wall clock, and the seeded G(n, m)
// they time (mt19937_64 seed 42, pairs drawn uniformly; repeats and loops collapse in the core).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "lib/types.hpp"

namespace facetry::driver {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// argv[i] as an unsigned number, or `otherwise` when it is not given.
inline std::uint32_t argument(int argc, char** argv, int i, std::uint32_t otherwise) {
    return argc > i ? static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10)) : otherwise;
}

// The thread drivers' common arguments: [n m threads rounds], defaults 1000000 5000000 15 3.
struct GraphRun {
    std::uint32_t n, m, threads, rounds;
};

inline GraphRun graph_run(int argc, char** argv) {
    return {argument(argc, argv, 1, 1000000), argument(argc, argv, 2, 5000000), argument(argc, argv, 3, 15),
            argument(argc, argv, 4, 3)};
}

inline std::vector<Edge> seeded_gnm(std::uint32_t n, std::uint32_t m) {
    std::mt19937_64 rng(42);
    std::vector<Edge> edges(m);
    for (Edge& e : edges) {
        e.u = static_cast<Vertex>(rng() % n);
        e.v = static_cast<Vertex>(rng() % n);
    }
    return edges;
}

}  // namespace facetry::driver

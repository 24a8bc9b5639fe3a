// Hashing of caller-chosen keys (vertex values, vertex sets). The seed is drawn once per process from
// std::random_device, so colliding keys cannot be computed offline; each step is a 128-bit multiply
// folded to 64 bits, which avalanches well enough for open addressing with a power-of-two mask.
#pragma once

#include <cstdint>
#include <random>
#include <span>

namespace facetry {

inline std::uint64_t process_hash_seed() {
    static const std::uint64_t seed = [] {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device() ^ 0x9e3779b97f4a7c15ull;
    }();
    return seed;
}

inline std::uint64_t hash_mix(std::uint64_t a, std::uint64_t b) {
    __extension__ using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(a ^ 0xa0761d6478bd642full) *
                         (b ^ 0xe7037ed1a0b428dbull);
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

template <class T>
std::uint64_t hash_values(std::span<const T> values, std::uint64_t salt = 0) {
    std::uint64_t h = hash_mix(process_hash_seed(), salt ^ values.size());
    for (const T value : values) h = hash_mix(h, static_cast<std::uint64_t>(value));
    return h;
}

}  // namespace facetry

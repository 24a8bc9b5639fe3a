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

// The 64 x 64 -> 128-bit product folded to 64 bits. 32-bit targets have no 128-bit integer, so the
// product is assembled from 32-bit halves there.
inline std::uint64_t multiply_fold(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
    const std::uint64_t a_lo = a & 0xffffffffu, a_hi = a >> 32, b_lo = b & 0xffffffffu, b_hi = b >> 32;
    const std::uint64_t lo_lo = a_lo * b_lo, hi_lo = a_hi * b_lo, lo_hi = a_lo * b_hi, hi_hi = a_hi * b_hi;
    const std::uint64_t middle = (lo_lo >> 32) + (hi_lo & 0xffffffffu) + lo_hi;
    const std::uint64_t low = (middle << 32) | (lo_lo & 0xffffffffu);
    const std::uint64_t high = hi_hi + (hi_lo >> 32) + (middle >> 32);
    return low ^ high;
#endif
}

#if defined(FACETRY_WEAK_HASH)
// Test builds only: four hash values in all, so that every key collides with a quarter of the others
// and the code that tells colliding keys apart by content runs on every input.
inline std::uint64_t hash_mix(std::uint64_t a, std::uint64_t b) { return (a + b) & 3u; }
#else
inline std::uint64_t hash_mix(std::uint64_t a, std::uint64_t b) {
    return multiply_fold(a ^ 0xa0761d6478bd642full, b ^ 0xe7037ed1a0b428dbull);
}
#endif

template <class T>
std::uint64_t hash_values(std::span<const T> values, std::uint64_t salt = 0) {
    std::uint64_t h = hash_mix(process_hash_seed(), salt ^ values.size());
    for (const T value : values) h = hash_mix(h, static_cast<std::uint64_t>(value));
    return h;
}

// An order-free hash of a set of distinct values: the sum of their seeded hashes, so that the hash of
// a union follows from its parts' hashes and that of their intersection.
inline std::uint64_t element_hash(std::uint64_t value) { return hash_mix(process_hash_seed() ^ 0x5bd1e995u, value); }

inline std::uint64_t set_hash(std::span<const std::uint32_t> values) {
    std::uint64_t h = 0;
    for (const std::uint32_t value : values) h += element_hash(value);
    return h;
}

}  // namespace facetry

// Decodes a fuzzer's bytes into small bounded inputs. Reading past the end yields zeros, so every
// byte string is a valid input and short strings give small inputs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lib/types.hpp"

namespace facetry::fuzz {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool exhausted() const { return position_ >= size_; }
    std::uint8_t byte() { return exhausted() ? 0 : data_[position_++]; }
    std::uint32_t below(std::uint32_t bound) { return byte() % bound; }

    // A vertex from the first `alphabet` labels of a fixed table. The labels are neither contiguous
    // nor in ascending order and include the extremes of the 32-bit range, so relabelling and the
    // orders of the results are exercised.
    Vertex vertex(std::uint32_t alphabet) {
        static constexpr std::array<Vertex, 8> labels{5, 0, 4294967295u, 3, 2147483648u, 17, 2, 65536};
        return labels[below(alphabet)];
    }

    // Absent one time in five, otherwise 0 to 6: small enough for brute force, and past the largest
    // clique of a small graph often enough to mean "no bound".
    CliqueBound max_q() {
        const std::uint8_t b = byte();
        if (b % 5 == 0) return std::nullopt;
        return static_cast<std::uint32_t>((b / 5) % 7);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace facetry::fuzz

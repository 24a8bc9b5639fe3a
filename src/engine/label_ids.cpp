#include "engine/label_ids.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>

namespace facetry::engine {

namespace {

constexpr std::uint64_t rotate(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

std::uint64_t little_endian_word(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// SipHash-1-3 of `text` under the 128-bit `key`: a keyed hash whose collisions cannot be found
// without the key.
std::uint64_t siphash13(const std::uint64_t key[2], std::string_view text) {
    std::uint64_t v0 = 0x736f6d6570736575ULL ^ key[0], v1 = 0x646f72616e646f6dULL ^ key[1];
    std::uint64_t v2 = 0x6c7967656e657261ULL ^ key[0], v3 = 0x7465646279746573ULL ^ key[1];
    auto round = [&] {
        v0 += v1; v1 = rotate(v1, 13); v1 ^= v0; v0 = rotate(v0, 32);
        v2 += v3; v3 = rotate(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotate(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotate(v1, 17); v1 ^= v2; v2 = rotate(v2, 32);
    };
    const std::size_t whole = text.size() & ~std::size_t{7};
    for (std::size_t at = 0; at < whole; at += 8) {
        const std::uint64_t m = little_endian_word(text.data() + at);
        v3 ^= m;
        round();
        v0 ^= m;
    }
    std::uint64_t last = static_cast<std::uint64_t>(text.size()) << 56;
    for (std::size_t k = whole; k < text.size(); ++k)
        last |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[k])) << (8 * (k - whole));
    v3 ^= last;
    round();
    v0 ^= last;
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t random_word() {
    try {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {  // no entropy source: the clock and an address still vary per process
        static int here;
        return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               reinterpret_cast<std::uintptr_t>(&here);
    }
}

// Ids 0 .. 4294967294: a label's id + 1 fits the hash table's slots too.
Vertex as_id(std::size_t index) {
    if (index >= std::numeric_limits<Vertex>::max())
        throw std::overflow_error("the file has more than 4294967295 distinct vertex labels");
    return static_cast<Vertex>(index);
}

}  // namespace

LabelIds IntegerLabels::finish(const Interrupt& interrupt) && {
    LabelIds result;
    if (values_.empty()) return result;
    result.ids.resize(values_.size());
    const auto [low, high] = std::minmax_element(values_.begin(), values_.end());
    const std::int64_t smallest = *low;
    const std::uint64_t span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(smallest);
    if (span < 4 * static_cast<std::uint64_t>(values_.size()) + 1024) {
        // Values within a few times their number (so the span fits a size_t): a table over the span,
        // the ids its prefix counts.
        const auto offset_of = [smallest](std::int64_t v) {
            return static_cast<std::size_t>(static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(smallest));
        };
        std::vector<Vertex> id_of(static_cast<std::size_t>(span) + 1, 0);
        for (const std::int64_t v : values_) id_of[offset_of(v)] = 1;
        std::size_t next = 0;
        for (std::size_t offset = 0; offset < id_of.size(); ++offset) {
            if (id_of[offset] == 0) continue;
            id_of[offset] = as_id(next++);
            result.integers.push_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(smallest) + offset));
            interrupt.tick();
        }
        for (std::size_t i = 0; i < values_.size(); ++i) {
            result.ids[i] = id_of[offset_of(values_[i])];
            interrupt.tick();
        }
        return result;
    }
    result.integers = values_;
    std::sort(result.integers.begin(), result.integers.end());
    result.integers.erase(std::unique(result.integers.begin(), result.integers.end()), result.integers.end());
    as_id(result.integers.size() - 1);
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const auto found = std::lower_bound(result.integers.begin(), result.integers.end(), values_[i]);
        result.ids[i] = static_cast<Vertex>(found - result.integers.begin());
        interrupt.tick();
    }
    return result;
}

namespace {

// A slot holds a distinct label's index + 1 in its low half and its hash's high half above: a probe
// tells most other labels apart without reading them.
constexpr std::uint64_t kLowHalf = 0xFFFFFFFFull;

std::uint64_t slot_of(std::uint64_t hash, std::size_t index) { return (hash & ~kLowHalf) | (index + 1); }

}  // namespace

TextLabels::TextLabels() : key_{random_word(), random_word()}, slots_(1024, 0) {}

void TextLabels::add(std::string_view label, bool owned) { occurrences_.push_back(find_or_insert(label, owned)); }

std::uint32_t TextLabels::find_or_insert(std::string_view label, bool owned) {
    const std::uint64_t hash = siphash13(key_, label);
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = static_cast<std::size_t>(hash) & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        if ((slots_[slot] ^ hash) > kLowHalf) continue;  // another hash
        const auto index = static_cast<std::uint32_t>((slots_[slot] & kLowHalf) - 1);
        if (hashes_[index] == hash && distinct_[index] == label) return index;
    }
    const Vertex index = as_id(distinct_.size());
    if (owned) label = owned_.emplace_back(label);
    distinct_.push_back(label);
    hashes_.push_back(hash);
    slots_[slot] = slot_of(hash, index);
    if (2 * distinct_.size() > slots_.size()) grow();  // at most half full: short probe runs
    return index;
}

void TextLabels::grow() {
    std::vector<std::uint64_t> slots(2 * slots_.size(), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t index = 0; index < distinct_.size(); ++index) {
        std::size_t slot = static_cast<std::size_t>(hashes_[index]) & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = slot_of(hashes_[index], index);
    }
    slots_ = std::move(slots);
}

LabelIds TextLabels::finish(const Interrupt& interrupt) && {
    LabelIds result;
    result.is_text = true;
    std::vector<std::uint32_t> order(distinct_.size());
    std::iota(order.begin(), order.end(), 0u);
    // string_view compares as memcmp does, byte by byte unsigned: for UTF-8, code point order.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return distinct_[a] < distinct_[b]; });
    std::vector<Vertex> rank(distinct_.size());
    std::size_t bytes = 0;
    for (std::size_t r = 0; r < order.size(); ++r) {
        rank[order[r]] = static_cast<Vertex>(r);
        bytes += distinct_[order[r]].size() + 1;
    }
    result.text.reserve(bytes);
    for (std::size_t r = 0; r < order.size(); ++r) {
        if (r > 0) result.text += '\n';
        result.text += distinct_[order[r]];
    }
    result.ids = std::move(occurrences_);
    for (Vertex& id : result.ids) {
        id = rank[id];
        interrupt.tick();
    }
    return result;
}

}  // namespace facetry::engine

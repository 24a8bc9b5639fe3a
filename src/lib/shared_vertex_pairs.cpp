#include "lib/shared_vertex_pairs.hpp"

#include <algorithm>

#include "lib/size_limit.hpp"

namespace facetry {

DenseSets dense_sets(std::span<const std::int64_t> offsets, std::span<const Vertex> vertices, const Interrupt& interrupt) {
    const std::uint32_t n = checked_count(offsets.size() - 1, "simplices");
    checked_count(vertices.size(), "vertex incidences");
    std::vector<Vertex> distinct(vertices.begin(), vertices.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    DenseSets sets;
    sets.vertex_count = static_cast<std::uint32_t>(distinct.size());
    sets.offsets.assign(std::size_t{n} + 1, 0);
    sets.vertices.reserve(vertices.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto begin = static_cast<std::size_t>(offsets[i]), end = static_cast<std::size_t>(offsets[i + 1]);
        const std::size_t start = sets.vertices.size();
        for (std::size_t k = begin; k < end; ++k) {
            const auto rank = std::lower_bound(distinct.begin(), distinct.end(), vertices[k]) - distinct.begin();
            sets.vertices.push_back(static_cast<std::uint32_t>(rank));
        }
        const auto row = sets.vertices.begin() + static_cast<std::ptrdiff_t>(start);
        if (!std::is_sorted(row, sets.vertices.end())) std::sort(row, sets.vertices.end());
        sets.vertices.erase(std::unique(row, sets.vertices.end()), sets.vertices.end());
        sets.offsets[i + 1] = static_cast<std::uint32_t>(sets.vertices.size());
        interrupt.tick();
    }
    return sets;
}

Postings index_postings(const DenseSets& sets, std::uint32_t s) {
    const std::uint32_t n = sets.count();
    Postings index;
    auto& offsets = index.offsets;
    auto& postings = index.sets;
    offsets.assign(std::size_t{sets.vertex_count} + 1, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (sets.size_of(i) < s) continue;
        for (std::uint32_t k = sets.offsets[i]; k < sets.offsets[i + 1]; ++k) ++offsets[sets.vertices[k] + 1];
    }
    for (std::uint32_t v = 0; v < sets.vertex_count; ++v) offsets[v + 1] += offsets[v];
    postings.resize(offsets.back());
    std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (sets.size_of(i) < s) continue;
        for (std::uint32_t k = sets.offsets[i]; k < sets.offsets[i + 1]; ++k) postings[fill[sets.vertices[k]]++] = i;
    }
    return index;
}

SharedVertexPairs find_shared_vertex_pairs(std::span<const std::int64_t> offsets, std::span<const Vertex> vertices,
                                           std::uint32_t s, const Interrupt& interrupt) {
    const DenseSets sets = dense_sets(offsets, vertices, interrupt);
    const Postings index = index_postings(sets, s);
    const auto& posting_offsets = index.offsets;
    const auto& postings = index.sets;
    // Sets are taken in ascending order, so set i is the next unread entry of each of its vertices'
    // postings: everything after it there is a later set sharing that vertex.
    std::vector<std::uint32_t> next(posting_offsets.begin(), posting_offsets.end() - 1);
    const std::uint32_t n = static_cast<std::uint32_t>(sets.offsets.size() - 1);
    std::vector<std::uint32_t> count(n, 0), met;
    SharedVertexPairs pairs;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (sets.size_of(i) < s) continue;
        for (std::uint32_t k = sets.offsets[i]; k < sets.offsets[i + 1]; ++k) {
            const std::uint32_t v = sets.vertices[k];
            for (std::uint32_t p = ++next[v]; p < posting_offsets[v + 1]; ++p) {
                const std::uint32_t j = postings[p];
                if (count[j]++ == 0) met.push_back(j);
                interrupt.tick();
            }
        }
        std::sort(met.begin(), met.end());
        for (const std::uint32_t j : met) {
            if (count[j] >= s) {
                pairs.first.push_back(i);
                pairs.second.push_back(j);
                pairs.shared.push_back(count[j]);
            }
            count[j] = 0;
        }
        met.clear();
        interrupt.tick();
    }
    return pairs;
}

}  // namespace facetry

#include "engine/canonical_levels.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "lib/short_sort.hpp"

namespace facetry::engine {

namespace {

// Vertex keys that index a table: the labels themselves when they are small next to the incidences
// (the layer's dense ids), else each incidence's rank among the distinct labels.
class VertexKeys {
public:
    VertexKeys(std::span<const Vertex> vertices, const Interrupt& interrupt) : vertices_(vertices) {
        Vertex largest = 0;
        for (const Vertex v : vertices) largest = std::max(largest, v);
        if (std::uint64_t{largest} < 4 * std::uint64_t{vertices.size()} + 1024) {
            table_size_ = std::size_t{largest} + 1;
            return;
        }
        labels_.assign(vertices.begin(), vertices.end());
        std::sort(labels_.begin(), labels_.end());
        labels_.erase(std::unique(labels_.begin(), labels_.end()), labels_.end());
        table_size_ = labels_.size();
        keys_.resize(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            keys_[i] = static_cast<Vertex>(std::lower_bound(labels_.begin(), labels_.end(), vertices[i]) - labels_.begin());
            interrupt.tick();
        }
    }

    std::size_t table_size() const { return table_size_; }
    // The key of the incidence at `position` of the vertex array, and the label of a key; keys and labels
    // have the same order.
    Vertex key(std::size_t position) const { return keys_.empty() ? vertices_[position] : keys_[position]; }
    Vertex label(Vertex key) const { return labels_.empty() ? key : labels_[key]; }

private:
    std::span<const Vertex> vertices_;
    std::vector<Vertex> labels_;  // empty: the labels are the keys
    std::vector<Vertex> keys_;
    std::size_t table_size_ = 0;
};

void close_row(Rows& rows) { rows.offsets.push_back(static_cast<std::int64_t>(rows.values.size())); }

}  // namespace

SimplexLevels flatten_simplex_levels(const SimplexHierarchy& hierarchy, SimplexRows simplices,
                                     const Interrupt& interrupt) {
    SimplexLevels flat;
    std::size_t components = 0, members = 0;
    for (const FlatComponents<SimplexIndex>& level : hierarchy) {
        components += level.size();
        members += level.members.size();
    }
    flat.levels.reserve(hierarchy.size() + 1);
    flat.members.offsets.reserve(components + 1);
    flat.members.values.reserve(members);
    flat.vertices.offsets.reserve(components + 1);

    const VertexKeys keys(simplices.vertices, interrupt);
    std::vector<char> seen(keys.table_size(), 0);
    std::vector<Vertex> united;
    for (const FlatComponents<SimplexIndex>& level : hierarchy) {
        for (const std::span<const SimplexIndex> component : level) {
            flat.members.values.insert(flat.members.values.end(), component.begin(), component.end());
            close_row(flat.members);
            united.clear();
            for (const SimplexIndex s : component) {
                const auto end = static_cast<std::size_t>(simplices.offsets[s + 1]);
                for (auto at = static_cast<std::size_t>(simplices.offsets[s]); at < end; ++at) {
                    const Vertex key = keys.key(at);
                    if (!seen[key]) {
                        seen[key] = 1;
                        united.push_back(key);
                    }
                }
                interrupt.tick();
            }
            sort_ascending(united);
            for (const Vertex key : united) {
                seen[key] = 0;
                flat.vertices.values.push_back(keys.label(key));
            }
            close_row(flat.vertices);
        }
        flat.levels.push_back(static_cast<std::int64_t>(flat.members.size()));
    }
    return flat;
}

VertexLevels flatten_vertex_levels(const ComponentLevels& levels, const Interrupt& interrupt) {
    VertexLevels flat;
    std::size_t components = 0, members = 0;
    for (const FlatComponents<Vertex>& level : levels) {
        components += level.size();
        members += level.members.size();
    }
    flat.levels.reserve(levels.size() + 1);
    flat.vertices.offsets.reserve(components + 1);
    flat.vertices.values.reserve(members);

    std::vector<std::uint32_t> order;
    for (const FlatComponents<Vertex>& level : levels) {
        order.resize(level.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            interrupt.tick();  // a throw leaves `order` a permutation, and it is discarded
            const std::span<const Vertex> x = level[a], y = level[b];
            return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
        });
        for (const std::uint32_t c : order) {
            const std::span<const Vertex> component = level[c];
            flat.vertices.values.insert(flat.vertices.values.end(), component.begin(), component.end());
            close_row(flat.vertices);
            interrupt.tick();
        }
        flat.levels.push_back(static_cast<std::int64_t>(flat.vertices.size()));
    }
    return flat;
}

}  // namespace facetry::engine

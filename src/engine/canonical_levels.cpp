#include "engine/canonical_levels.hpp"

#include <algorithm>
#include <cstddef>

#include "lib/radix_sort.hpp"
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
    bool keys_are_labels() const { return labels_.empty(); }

private:
    std::span<const Vertex> vertices_;
    std::vector<Vertex> labels_;  // empty: the labels are the keys
    std::vector<Vertex> keys_;
    std::size_t table_size_ = 0;
};

void close_row(Rows& rows) { rows.offsets.push_back(static_cast<std::int64_t>(rows.values.size())); }

std::span<const Vertex> row(const Rows& rows, std::size_t r) {
    return std::span<const Vertex>(rows.values).subspan(static_cast<std::size_t>(rows.offsets[r]),
                                                         static_cast<std::size_t>(rows.offsets[r + 1] - rows.offsets[r]));
}

// A union of u keys out of a table of t is read from the table when u * kTableReadShare > t: the
// read costs t steps, the sort u log u.
constexpr std::size_t kTableReadShare = 16;

// Each simplex's distinct keys, ascending: each sorted once, O(I) beside the short sorts, so that a
// component of one simplex (nearly every component above level 0) is a copy of its row at every level
// it stands in.
Rows distinct_keys_of_simplices(std::span<const std::int64_t> offsets, const VertexKeys& keys,
                                const Interrupt& interrupt) {
    Rows rows;
    rows.offsets.reserve(offsets.size());
    rows.values.reserve(static_cast<std::size_t>(offsets.back()));
    for (std::size_t s = 0; s + 1 < offsets.size(); ++s) {
        const std::size_t first = rows.values.size();
        for (auto at = static_cast<std::size_t>(offsets[s]); at < static_cast<std::size_t>(offsets[s + 1]); ++at)
            rows.values.push_back(keys.key(at));
        const std::span<Vertex> added = std::span<Vertex>(rows.values).subspan(first);
        sort_ascending(added);
        rows.values.resize(first + static_cast<std::size_t>(std::unique(added.begin(), added.end()) - added.begin()));
        close_row(rows);
        interrupt.tick();
    }
    return rows;
}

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
    const Rows rows = distinct_keys_of_simplices(simplices.offsets, keys, interrupt);
    // Room for every union at its largest: its members' distinct keys, and no more than the table
    // holds (one large simplex standing in thousands of levels costs its size per level, not the
    // square of its size). The values, the largest output, then grow without a copy. O(members).
    std::size_t most_values = 0;
    for (const FlatComponents<SimplexIndex>& level : hierarchy) {
        for (const std::span<const SimplexIndex> component : level) {
            std::size_t keys_of_members = 0;
            for (const SimplexIndex s : component) keys_of_members += row(rows, s).size();
            most_values += std::min(keys_of_members, keys.table_size());
        }
        interrupt.tick();
    }
    flat.vertices.values.reserve(most_values);
    std::vector<char> seen(keys.table_size(), 0);
    std::vector<Vertex> united;
    for (const FlatComponents<SimplexIndex>& level : hierarchy) {
        for (const std::span<const SimplexIndex> component : level) {
            flat.members.values.insert(flat.members.values.end(), component.begin(), component.end());
            close_row(flat.members);
            if (component.size() == 1) {
                const std::span<const Vertex> only = row(rows, component[0]);
                if (keys.keys_are_labels()) {
                    flat.vertices.values.insert(flat.vertices.values.end(), only.begin(), only.end());
                } else {
                    for (const Vertex key : only) flat.vertices.values.push_back(keys.label(key));
                }
                close_row(flat.vertices);
                interrupt.tick();
                continue;
            }
            united.clear();
            for (const SimplexIndex s : component) {
                for (const Vertex key : row(rows, s)) {
                    if (!seen[key]) {
                        seen[key] = 1;
                        united.push_back(key);
                    }
                }
                interrupt.tick();
            }
            // A union that covers much of the table reads it in order in place of a sort.
            if (united.size() * kTableReadShare > seen.size()) {
                for (std::size_t key = 0; key < seen.size(); ++key) {
                    if (seen[key]) {
                        seen[key] = 0;
                        flat.vertices.values.push_back(keys.label(static_cast<Vertex>(key)));
                    }
                }
            } else {
                sort_ascending(united);
                for (const Vertex key : united) {
                    seen[key] = 0;
                    flat.vertices.values.push_back(keys.label(key));
                }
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

    // A component's first two vertices in one key, the lone vertex of a singleton with 0 in place of
    // the second (which, larger than the first, is never 0): keys then order as the components' first
    // two vertices, a singleton before the longer components it begins. Components with one key are
    // few and compared in full. A component of one or two vertices is its key, so the copy reads the
    // level again only for the larger ones.
    struct Keyed {
        std::uint64_t key;
        std::uint32_t component;
        std::uint32_t size;
    };
    std::vector<Keyed> order;
    for (const FlatComponents<Vertex>& level : levels) {
        order.resize(level.size());
        for (std::size_t c = 0; c < level.size(); ++c) {
            const std::span<const Vertex> component = level[c];
            const Vertex second = component.size() > 1 ? component[1] : 0;
            order[c] = {std::uint64_t{component[0]} << 32 | second, static_cast<std::uint32_t>(c),
                        static_cast<std::uint32_t>(component.size())};
        }
        stable_sort_by_key(order, [](const Keyed& keyed) { return keyed.key; }, interrupt);
        for (auto run = order.begin(); run != order.end();) {
            const auto end = std::find_if(run + 1, order.end(), [&](const Keyed& k) { return k.key != run->key; });
            if (end - run > 1) {
                std::sort(run, end, [&](const Keyed& a, const Keyed& b) {
                    const std::span<const Vertex> x = level[a.component], y = level[b.component];
                    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
                });
            }
            run = end;
        }
        for (const Keyed& keyed : order) {
            if (keyed.size <= 2) {
                flat.vertices.values.push_back(static_cast<Vertex>(keyed.key >> 32));
                if (keyed.size == 2) flat.vertices.values.push_back(static_cast<Vertex>(keyed.key));
            } else {
                const std::span<const Vertex> component = level[keyed.component];
                flat.vertices.values.insert(flat.vertices.values.end(), component.begin(), component.end());
            }
            close_row(flat.vertices);
            interrupt.tick();
        }
        flat.levels.push_back(static_cast<std::int64_t>(flat.vertices.size()));
    }
    return flat;
}

}  // namespace facetry::engine

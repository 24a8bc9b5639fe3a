// Every clique of at most K vertices, each once, handed over with the ids of its facets, so that a
// caller can join the faces of a clique without looking vertex sets up in a table.
//
// The vertices are numbered by degeneracy rank and a clique is read as its vertices in ascending
// rank, v_0 < ... < v_{s-1}: a path from v_0 in kClist's tree over the degeneracy orientation, whose
// children of a clique P are P's candidates, the later common neighbours of its vertices. The cliques
// of 1 to K - 1 vertices (the faces of larger ones) get dense ids, one range per vertex count, and a
// face's children get consecutive ids, ascending by vertex, when the face is visited. The facet of
// S = P + u that omits v_i (i < s) is f_i + u, where f_i is the facet of P omitting v_i: it is the child u
// of f_i, looked up among f_i's children, which hold all of P's candidates. The tree
// is walked in decreasing order of the rank sequences (a prefix before its extensions), which visits
// every facet of a clique before the clique, so the children of f_i have their ids by then.
//
// The later common neighbours of a face come from intersecting sorted rows or, below a root with
// many later neighbours, from the bit rows of those (LaterNeighbourhood): one AND per 64 of them.
//
// Cost: the listing, O(K m (d / 2)^(K - 2)) for degeneracy d as kClist's, plus O(m d) for loading the
// bit rows; for a face of s vertices the look-ups among its facets' children, O(s d). Memory: 16
// bytes per face; the walk keeps O(K^2 d + d^2 / 64 + n) and recurses once per vertex of the clique at
// hand.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/degeneracy.hpp"
#include "graph_q_components/later_neighbourhood.hpp"
#include "lib/bit_rows.hpp"
#include "lib/ids.hpp"
#include "lib/internal_failure.hpp"
#include "lib/interrupt.hpp"
#include "lib/size_limit.hpp"
#include "lib/sorted_intersection.hpp"
#include "lib/tuning.hpp"

namespace facetry {

// The faces of one vertex count s: face x has latest vertex last[x] (a rank); without it, it is face
// parent[x] of s - 1 vertices (none for a vertex); its children, the faces of s + 1 vertices that
// extend it by a later vertex, have ids first_child[x] to first_child[x] + child_count[x] - 1.
// The columns are allocated ahead, zeroed, and the faces are their first size() entries: appending
// a face's few children is then plain stores, where growing four vectors per face spent more in
// their calls than in their work.
struct FaceLayer {
    std::vector<std::uint32_t> last;
    std::vector<std::uint32_t> parent;
    std::vector<std::uint32_t> first_child;
    std::vector<std::uint32_t> child_count;
    std::uint32_t count = 0;

    std::uint32_t size() const { return count; }

    // Room for `faces` faces in all; never shrinks.
    void allocate(std::size_t faces) {
        for (auto* column : {&last, &parent, &first_child, &child_count}) {
            if (column->size() < faces) column->resize(faces, 0);
        }
    }

    // Appends the faces P + u, for the candidates u of face P = `parent_id`, as ids size() onwards.
    void append_children(std::span<const std::uint32_t> candidates, std::uint32_t parent_id) {
        const std::size_t end = std::size_t{count} + candidates.size();
        if (end > last.size()) allocate(std::max(end, 2 * last.size()));
        for (std::size_t j = 0; j < candidates.size(); ++j) {
            last[count + j] = candidates[j];
            parent[count + j] = parent_id;
        }
        count = static_cast<std::uint32_t>(end);
    }
};

// layers[s] holds the faces of s vertices (layers[0] stays empty); the faces of one vertex are the
// vertices, id = rank.
struct CliqueTree {
    std::vector<FaceLayer> layers;

    // The ranks of face `id` of `vertex_count` vertices, latest first.
    template <class Visit>
    void for_each_vertex(std::size_t vertex_count, std::uint32_t id, Visit&& visit) const {
        for (std::size_t s = vertex_count; s >= 1; --s) {
            visit(layers[s].last[id]);
            id = layers[s].parent[id];
        }
    }
};

namespace detail {

// The walk below one face P of s vertices, whose candidates are candidates[s] and whose facets
// (omitting v_0, ..., v_{s-1} in turn) are facets[s]; `path` holds P's ranks.
template <class OnChildren>
class FacetWalk {
public:
    // `largest` bounds the vertex count of every clique to visit (at most bound and one more than the
    // longest row), so that the scratch of every depth exists before the walk takes references into it.
    FacetWalk(const Adjacency& graph, std::uint32_t bound, std::size_t largest, CliqueTree& tree,
              OnChildren& on_children, const Interrupt& interrupt)
        : graph_(graph), bound_(bound), tree_(tree), on_children_(on_children), interrupt_(interrupt),
          candidates_(largest + 1), slots_(largest + 1), facets_(largest + 1), child_facets_(largest + 1),
          position_(graph.vertex_count(), 0) {
        tree_.layers.resize(std::max<std::size_t>(largest, 1) + 1);
        path_.reserve(largest);
        for (std::size_t k = 0; k <= largest; ++k) facets_[k].resize(k);  // a face of k vertices has k facets
    }

    void from_vertex(std::uint32_t v) {
        path_.assign(1, v);
        const std::span<const std::uint32_t> row = graph_.neighbours_of(v);
        candidates_[1].assign(row.begin(), row.end());
        // Cliques of three or more vertices through v are searched over bit rows of v's later
        // neighbours when these are many; a few are intersected as sorted lists, as loading the rows
        // costs a look-up per entry of their own rows, scattered over the graph.
        bits_used_ = bound_ > 2 && row.size() > listed_candidates_;
        if (bits_used_) {
            neighbourhood_.load(graph_, v, LaterNeighbourhood::Rows::oriented, interrupt_);
            words_ = neighbourhood_.words();
            bits_.assign(candidates_.size() * words_, 0);
            slots_[1].resize(row.size());
            for (std::uint32_t i = 0; i < row.size(); ++i) {
                slots_[1][i] = i;
                set_bit(&bits_[words_], i);
            }
        }
        visit(1, v);
    }

private:
    // The lists are faster for sparse graphs of many small neighbourhoods, the bit rows for dense ones.
    const std::size_t listed_candidates_ = tuning().cliques.listed_candidates;

    // child_facets_[s][i * c + j] = id of f_i + u_j among the faces of s vertices, for the c
    // candidates u_j of P.
    void find_child_facets(std::size_t s) {
        const std::vector<std::uint32_t>& here = candidates_[s];
        std::vector<std::uint32_t>& found = child_facets_[s];
        const std::size_t c = here.size();
        if (found.size() < s * c) found.resize(s * c);  // grown only: resizing per face cost more than its work
        if (s == 1) {  // the facet of an edge {v, u} omitting v is the vertex u, id u
            std::copy(here.begin(), here.end(), found.begin());
            return;
        }
        const FaceLayer& facet_layer = tree_.layers[s - 1];
        const std::uint32_t* lasts = tree_.layers[s].last.data();
        for (std::size_t i = 0; i < s; ++i) {
            const std::uint32_t facet = facets_[s][i];
            const std::uint32_t first = facet_layer.first_child[facet];
            const std::uint32_t count = facet_layer.child_count[facet];
            const std::uint32_t* children = lasts + first;
            std::uint32_t* out = found.data() + i * c;
            // Every candidate of P is a child of f_i. When f_i has many more children, each candidate is
            // found by binary search ahead of the last; else f_i's children are numbered by rank in a
            // table and each candidate is read there (a merge without its unpredictable branches).
            bool all_found = true;
            if (count > 8 * c) {
                std::uint32_t at = 0;
                for (std::size_t j = 0; j < c; ++j) {
                    const std::uint32_t* from = children + std::min(at, count);
                    at = static_cast<std::uint32_t>(std::lower_bound(from, children + count, here[j]) - children);
                    all_found &= at < count && children[at] == here[j];
                    out[j] = first + at++;
                }
            } else {
                for (std::uint32_t at = 0; at < count; ++at) position_[children[at]] = at;
                for (std::size_t j = 0; j < c; ++j) {
                    const std::uint32_t at = position_[here[j]];
                    all_found &= at < count && children[at] == here[j];
                    out[j] = first + at;
                }
            }
            ensure(all_found, "a candidate of a clique is not a child of its facet");
        }
    }

    // candidates_[s + 1] (and their bits and slots): the candidates of depth s that the candidate in
    // bit `slot` sees later. One word AND per 64 of the root's later neighbours.
    void later_common_neighbours(std::size_t s, std::uint32_t slot) {
        const std::uint64_t* here = &bits_[s * words_];
        const std::uint64_t* row = neighbourhood_.row(slot);
        std::uint64_t* next = &bits_[(s + 1) * words_];
        std::vector<std::uint32_t>& candidates = candidates_[s + 1];
        std::vector<std::uint32_t>& slots = slots_[s + 1];
        candidates.clear();
        slots.clear();
        for (std::size_t w = 0; w < words_; ++w) {
            for (std::uint64_t bits = next[w] = here[w] & row[w]; bits != 0; bits &= bits - 1) {
                const auto i = static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
                slots.push_back(i);
                candidates.push_back(neighbourhood_.candidate(i));
            }
        }
    }

    void visit(std::size_t s, std::uint32_t id) {
        interrupt_.tick();
        const std::vector<std::uint32_t>& here = candidates_[s];
        const std::size_t c = here.size();
        if (c == 0) return;
        find_child_facets(s);

        const bool children_are_faces = s + 1 < bound_;
        std::uint32_t first_child = 0;
        if (children_are_faces) {
            FaceLayer& children = tree_.layers[s + 1];
            first_child = children.size();
            checked_count(std::size_t{first_child} + c, "cliques", kNoId - 1);
            children.append_children(here, id);
            tree_.layers[s].first_child[id] = first_child;
            tree_.layers[s].child_count[id] = static_cast<std::uint32_t>(c);
        }

        // The children P + u_j have facets P and child_facets_[s][i * c + j] for i < s.
        on_children_(s, id, std::span<const std::uint32_t>(path_), std::span<const std::uint32_t>(here),
                     std::span<const std::uint32_t>(child_facets_[s].data(), s * c));
        if (!children_are_faces) return;
        // Decreasing, so that a clique's facets come before it (see the file comment).
        for (std::size_t j = c; j-- > 0;) {
            const std::uint32_t u = here[j];
            std::vector<std::uint32_t>& facets = facets_[s + 1];  // deeper visits use deeper entries only
            for (std::size_t i = 0; i < s; ++i) facets[i] = child_facets_[s][i * c + j];
            facets[s] = id;
            // The later common neighbours of P + u: P's candidates that u sees later, as bits of the
            // root's later neighbours.
            if (bits_used_) {
                later_common_neighbours(s, slots_[s][j]);
            } else {
                intersect_sorted(std::span<const std::uint32_t>(here).subspan(j + 1), graph_.neighbours_of(u),
                                 candidates_[s + 1]);
            }
            path_.push_back(u);
            visit(s + 1, first_child + static_cast<std::uint32_t>(j));
            path_.pop_back();
        }
    }

    const Adjacency& graph_;
    std::uint32_t bound_;
    CliqueTree& tree_;
    OnChildren& on_children_;
    const Interrupt& interrupt_;
    std::vector<std::uint32_t> path_;
    bool bits_used_ = false;                                // whether the root's candidates are bit rows
    LaterNeighbourhood neighbourhood_;                      // the root's later neighbours as bit rows
    std::size_t words_ = 0;                                 // per bit set of them
    std::vector<std::uint64_t> bits_;                       // by vertex count: the candidates as bits
    std::vector<std::vector<std::uint32_t>> candidates_;    // by the vertex count of the clique they extend
    std::vector<std::vector<std::uint32_t>> slots_;         // the same candidates' bit positions
    std::vector<std::vector<std::uint32_t>> facets_;        // by vertex count: the facets' ids
    std::vector<std::vector<std::uint32_t>> child_facets_;  // by vertex count: see find_child_facets
    std::vector<std::uint32_t> position_;                   // by rank: its place among a facet's children
};

}  // namespace detail

// Hands over every clique of 2 to `bound` vertices once, grouped by the face P it extends, for the
// graph whose rows `later` are numbered and oriented by degeneracy rank (RankedGraph::later):
// on_children(s, id, path, candidates, child_facets) for every face P of s vertices (its id among them,
// its ranks ascending in `path`) with later common neighbours u_0 < ... < u_{c-1} (`candidates`), whose
// children P + u_j have the facets P and child_facets[i * c + j] for i < s (ids among the faces of s
// vertices, all given by then). `tree` receives the faces of 1 to bound - 1 vertices, ids as above;
// given their number by vertex count (CliqueCount::by_size), it is allocated at its size at once.
template <class OnChildren>
void for_each_clique_with_facets(const Adjacency& later, std::uint32_t bound, CliqueTree& tree,
                                 OnChildren&& on_children, const Interrupt& interrupt = {},
                                 std::span<const std::uint64_t> faces_by_size = {}) {
    const std::uint32_t n = later.vertex_count();
    tree.layers.assign(2, {});  // the walk adds the layers of larger faces
    FaceLayer& vertices = tree.layers[1];
    vertices.allocate(n);
    vertices.count = n;
    for (std::uint32_t v = 0; v < n; ++v) vertices.last[v] = v;
    std::fill(vertices.parent.begin(), vertices.parent.end(), kNoId);
    if (bound < 2) return;
    std::size_t longest_row = 0;
    for (std::uint32_t v = 0; v < n; ++v) longest_row = std::max(longest_row, later.neighbours_of(v).size());
    const std::size_t largest = std::min<std::size_t>(bound, longest_row + 1);
    detail::FacetWalk<std::remove_reference_t<OnChildren>> walk(later, bound, largest, tree, on_children, interrupt);
    for (std::size_t s = 2; s < tree.layers.size() && s <= faces_by_size.size() && s < bound; ++s) {
        if (faces_by_size[s - 1] >= kNoId) break;  // the walk stops at the 32-bit ids
        tree.layers[s].allocate(static_cast<std::size_t>(faces_by_size[s - 1]));
    }
    for (std::uint32_t v = n; v-- > 0;) walk.from_vertex(v);
}

}  // namespace facetry

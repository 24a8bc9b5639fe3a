#include "graph_q_components/growing_clique_complex.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>

#include "lib/ids.hpp"
#include "lib/internal_failure.hpp"
#include "lib/seeded_hash.hpp"
#include "lib/tuning.hpp"

namespace facetry {

namespace {

constexpr std::uint32_t kUnbounded = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// A bound at or above the vertex count never cuts a clique: such a complex is unbounded.
GrowingCliqueComplex::GrowingCliqueComplex(std::uint32_t vertex_count, CliqueBound max_q)
    : clique_bound_(max_q && *max_q < vertex_count ? clique_size_bound(max_q, kUnbounded) : kUnbounded),
      bounded_(clique_bound_ != kUnbounded),
      present_(vertex_count, false),
      neighbours_(vertex_count),
      around_(vertex_count) {}

LevelComponents& GrowingCliqueComplex::level(std::size_t q) {
    while (levels_.size() <= q) levels_.emplace_back(static_cast<Level>(levels_.size()));
    return levels_[q];
}

void GrowingCliqueComplex::add_edge(std::uint32_t u, std::uint32_t v, ComponentChanges& changes,
                                    const Interrupt& interrupt) {
    ensure(u < present_.size() && v < present_.size(), "edge endpoint outside the vertex range");
    changes.clear();
    for (const std::uint32_t x : {u, v}) {
        if (!present_[x]) add_vertex(x, changes);
    }
    last_edge_new_ = insert_edge(u, v) && clique_bound_ >= 2;
    if (last_edge_new_) {
        around_.build(u, v, neighbours_);
        all_locals_.resize(around_.common().size());
        std::iota(all_locals_.begin(), all_locals_.end(), 0u);
        if (bounded_) report_lasting_cliques(u, v, changes, interrupt);
        list_new_cliques(u, v, interrupt);
        for (NewClique& clique : new_cliques_) {
            clique.holder_of_rest_u = holder(clique, v, 0);
            clique.holder_of_rest_v = holder(clique, u, 1);
            interrupt.tick();
        }
        elements_.clear();
        for (NewClique& clique : new_cliques_) {
            clique.elements_begin = static_cast<std::uint32_t>(elements_.size());
            join_with_holders(clique, changes);
            interrupt.tick();
        }
        join_new_cliques(changes, interrupt);
        replace_maximal_cliques(interrupt);
    }
    for (LevelComponents& components : levels_) components.finish_step(changes, interrupt);
}

void GrowingCliqueComplex::add_vertex(std::uint32_t x, ComponentChanges& changes) {
    present_[x] = true;
    const std::uint32_t single[] = {x};
    if (clique_bound_ == 1) {
        changes.lasting.push_back({0, {x}});
        return;
    }
    const std::uint32_t element[] = {level(0).add(single)};
    live_.insert(single, element, set_hash(single));
}

bool GrowingCliqueComplex::insert_edge(std::uint32_t u, std::uint32_t v) {
    if (u == v) return false;
    auto& row_u = neighbours_[u];
    const auto at = std::lower_bound(row_u.begin(), row_u.end(), v);
    if (at != row_u.end() && *at == v) return false;
    row_u.insert(at, v);
    auto& row_v = neighbours_[v];
    row_v.insert(std::lower_bound(row_v.begin(), row_v.end(), u), u);
    return true;
}

// Level K - 1: every K-clique through the new edge, {u, v} plus K - 2 common neighbours, is new and
// stays a component of its own for good. The common neighbours' graph is oriented by local id.
void GrowingCliqueComplex::report_lasting_cliques(std::uint32_t u, std::uint32_t v, ComponentChanges& changes,
                                                  const Interrupt& interrupt) {
    const std::uint32_t ends[] = {u, v};
    const auto report = [&](std::span<const std::uint32_t> rest) {
        std::vector<std::uint32_t> clique;
        clique.reserve(rest.size() + 2);
        for (const std::uint32_t x : rest) clique.push_back(around_.vertex(x));
        clique.insert(clique.end(), std::begin(ends), std::end(ends));
        std::sort(clique.begin(), clique.end());
        changes.lasting.push_back({static_cast<Level>(clique_bound_ - 1), std::move(clique)});
    };
    if (clique_bound_ == 2) {
        report({});
        return;
    }
    if (all_locals_.size() < clique_bound_ - 2) return;  // too few common neighbours for a K-clique
    oriented_.vertices = all_locals_;
    oriented_.offsets.assign(1, 0);
    oriented_.neighbours.clear();
    for (const std::uint32_t x : all_locals_) {
        const std::span<const std::uint32_t> row = around_.local_row(x);
        oriented_.neighbours.insert(oriented_.neighbours.end(), std::upper_bound(row.begin(), row.end(), x), row.end());
        oriented_.offsets.push_back(static_cast<std::uint32_t>(oriented_.neighbours.size()));
    }
    for_each_clique_of_size(oriented_, clique_bound_ - 2, report, interrupt);
}

// The new maximal cliques: {u, v} plus each maximal clique of the graph on the common neighbours
// (the empty one when there are none).
void GrowingCliqueComplex::list_new_cliques(std::uint32_t u, std::uint32_t v, const Interrupt& interrupt) {
    new_vertices_.clear();
    new_locals_.clear();
    new_cliques_.clear();
    const auto local_row = [this](std::uint32_t local) { return around_.local_row(local); };
    const std::uint32_t low = std::min(u, v), high = std::max(u, v);
    for_each_maximal_clique_extending(
        {}, all_locals_, {}, local_row,
        [&](std::span<const std::uint32_t> rest) {
            NewClique clique{};
            clique.begin = static_cast<std::uint32_t>(new_vertices_.size());
            clique.locals_begin = static_cast<std::uint32_t>(new_locals_.size());
            new_locals_.insert(new_locals_.end(), rest.begin(), rest.end());
            bool low_placed = false, high_placed = false;
            for (const std::uint32_t local : rest) {  // ascending, and so are the vertices
                const std::uint32_t x = around_.vertex(local);
                if (!low_placed && low < x) new_vertices_.push_back(low), low_placed = true;
                if (!high_placed && high < x) new_vertices_.push_back(high), high_placed = true;
                new_vertices_.push_back(x);
            }
            if (!low_placed) new_vertices_.push_back(low);
            if (!high_placed) new_vertices_.push_back(high);
            clique.end = static_cast<std::uint32_t>(new_vertices_.size());
            clique.hash = set_hash(vertices_of(clique));
            new_cliques_.push_back(clique);
        },
        search_, interrupt);
}

// An old maximal clique holding clique - {dropped}: that set extended greedily (the end kept is u
// for side 0, v for side 1), then looked up.
std::uint32_t GrowingCliqueComplex::holder(const NewClique& clique, std::uint32_t dropped, int side) {
    grown_.clear();
    for (const std::uint32_t x : vertices_of(clique)) {
        if (x != dropped) grown_.push_back(x);
    }
    const std::size_t kept = grown_.size();
    around_.extend(side, locals_of(clique), grown_);
    std::uint64_t hash = clique.hash - element_hash(dropped);
    for (std::size_t i = kept; i < grown_.size(); ++i) hash += element_hash(grown_[i]);
    // Merged into a second scratch vector: inplace_merge would allocate a buffer per call.
    merged_.clear();
    std::merge(grown_.begin(), grown_.begin() + static_cast<std::ptrdiff_t>(kept),
               grown_.begin() + static_cast<std::ptrdiff_t>(kept), grown_.end(), std::back_inserter(merged_));
    grown_.swap(merged_);
    const std::uint32_t slot = live_.find(grown_, hash);
    ensure(slot != kNoId, "no maximal clique holds a clique of the graph");
    return slot;
}

void GrowingCliqueComplex::join_with_holders(const NewClique& clique, ComponentChanges& changes) {
    const std::span<const std::uint32_t> vertices = vertices_of(clique);
    const std::size_t s = vertices.size();
    const std::span<const std::uint32_t> with_u = live_.elements(clique.holder_of_rest_u);  // lacks v
    const std::span<const std::uint32_t> with_v = live_.elements(clique.holder_of_rest_v);  // lacks u
    const std::size_t top = std::min<std::size_t>(s - 2, joined_levels() - 1);
    for (std::size_t q = top + 1; q-- > 0;) {
        LevelComponents& components = levels_[q];
        const std::uint32_t a = components.root(with_u[q]);
        const std::uint32_t b = components.root(with_v[q]);
        if (a == b) break;  // already one component, and so at every lower level
        components.join(a, b, changes);
    }
    elements_.insert(elements_.end(), with_v.begin(), with_v.begin() + static_cast<std::ptrdiff_t>(top + 1));
    if (s - 1 < joined_levels()) elements_.push_back(level(s - 1).add(vertices));
}

// Joins the new cliques with each other: all at level 1 (they share u and v), and at level r + 2
// those whose parts beyond {u, v} are joined at level r as a family of sets.
void GrowingCliqueComplex::join_new_cliques(ComponentChanges& changes, const Interrupt& interrupt) {
    if (new_cliques_.size() < 2 || joined_levels() < 2) return;
    const auto join = [&](std::size_t q, std::uint32_t first, std::uint32_t other) {
        LevelComponents& components = levels_[q];
        components.join(components.root(elements_[new_cliques_[first].elements_begin + q]),
                        components.root(elements_[new_cliques_[other].elements_begin + q]), changes);
    };
    for (std::uint32_t i = 1; i < new_cliques_.size(); ++i) join(1, 0, i);
    if (joined_levels() < 3) return;

    // Few new cliques: each pair directly, at the one level its holders leave to it.
    if (new_cliques_.size() <= tuning().cliques.pairwise_links_up_to) {
        for (std::uint32_t i = 0; i < new_cliques_.size(); ++i) {
            for (std::uint32_t j = i + 1; j < new_cliques_.size(); ++j) {
                const std::size_t q = std::size_t{count_shared_sorted(locals_of(new_cliques_[i]), locals_of(new_cliques_[j]))} + 1;
                if (q >= 2 && q < joined_levels()) join(q, i, j);
            }
        }
        return;
    }
    // Many: level 2 through each common neighbour; above it the flips of each among the maximal
    // cliques of the common neighbourhood, a flip sharing c common neighbours joining at level c + 1
    // (the levels below follow from the holders).
    clique_through_.assign(all_locals_.size(), kNoId);
    for (std::uint32_t i = 0; i < new_cliques_.size(); ++i) {
        for (const std::uint32_t local : locals_of(new_cliques_[i])) {
            if (clique_through_[local] != kNoId) join(2, clique_through_[local], i);
            clique_through_[local] = i;
        }
        interrupt.tick();
    }
    if (joined_levels() < 4) return;
    flips_.reset(static_cast<std::uint32_t>(all_locals_.size()), [this](std::uint32_t x) { return around_.local_row(x); });
    for (const NewClique& clique : new_cliques_) flips_.add_clique(locals_of(clique));
    flips_.list_flips(2, joined_levels() - 1, interrupt);
    // A level whose new cliques (those of at least q + 2 vertices) are all in one component already
    // needs no more flips: the flips of each level stop there.
    for (std::uint32_t shared = 2; shared + 1 < joined_levels() && shared < all_locals_.size(); ++shared) {
        const std::span<const CliqueFlips::Flip> flips = flips_.flips_sharing(shared);
        if (flips.empty()) continue;
        const std::size_t q = shared + 1;
        LevelComponents& components = levels_[q];
        const auto root_of = [&](std::uint32_t i) { return components.root(elements_[new_cliques_[i].elements_begin + q]); };
        roots_.clear();
        for (std::uint32_t i = 0; i < new_cliques_.size(); ++i) {
            if (new_cliques_[i].end - new_cliques_[i].begin >= q + 2) roots_.push_back(root_of(i));
        }
        std::sort(roots_.begin(), roots_.end());
        std::size_t classes = static_cast<std::size_t>(std::unique(roots_.begin(), roots_.end()) - roots_.begin());
        for (const CliqueFlips::Flip flip : flips) {
            if (classes <= 1) break;
            interrupt.tick();
            const std::uint32_t a = root_of(flip.clique), b = root_of(flips_.complete(flip));
            if (a == b) continue;
            components.join(a, b, changes);
            --classes;
        }
    }
}

// The holders equal to C - {u} or C - {v} are no longer maximal (each is that of one C only); the
// new cliques take their place.
void GrowingCliqueComplex::replace_maximal_cliques(const Interrupt& interrupt) {
    retired_.clear();
    for (const NewClique& clique : new_cliques_) {
        for (const std::uint32_t slot : {clique.holder_of_rest_u, clique.holder_of_rest_v}) {
            if (live_.vertices(slot).size() + 1 == clique.end - clique.begin) retired_.push_back(slot);
        }
    }
    std::sort(retired_.begin(), retired_.end());
    retired_.erase(std::unique(retired_.begin(), retired_.end()), retired_.end());
    for (const std::uint32_t slot : retired_) live_.erase(slot);
    for (const NewClique& clique : new_cliques_) {
        const std::span<const std::uint32_t> vertices = vertices_of(clique);
        const auto element_count = std::min<std::size_t>(vertices.size(), joined_levels());
        live_.insert(vertices, std::span<const std::uint32_t>(elements_).subspan(clique.elements_begin, element_count),
                     clique.hash);
        interrupt.tick();
    }
}

}  // namespace facetry

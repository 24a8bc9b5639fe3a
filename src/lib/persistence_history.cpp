#include "lib/persistence_history.hpp"

#include <algorithm>
#include <bit>
#include <utility>

#include "lib/edge_filtration.hpp"
#include "lib/ids.hpp"
#include "lib/live_keys.hpp"
#include "lib/size_limit.hpp"

namespace facetry {

namespace {

// Appends the lives of each step to a history in the order they are born, so birth steps never
// decrease along it, and keeps each life's smallest vertex for the canonical sort.
class HistoryBuilder {
public:
    explicit HistoryBuilder(PersistenceHistory& history) : history_(history) {}

    // `ends` and `common` are the step's edge and the common neighbours its cliques brought.
    void add_step(std::uint32_t step, const ComponentChanges& changes, const std::uint32_t* ends,
                  std::span<const std::uint32_t> common, LiveKeys& live, const Interrupt& interrupt);
    const std::vector<std::uint32_t>& smallest_vertices() const { return smallest_; }

private:
    std::uint32_t add_life(Level q, std::uint32_t step, std::size_t size);
    void close_life(std::uint32_t life);

    PersistenceHistory& history_;
    std::vector<std::uint32_t> smallest_;  // per life: its smallest dense vertex
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parts_;  // (life born in the step, vanished change)
    std::vector<std::uint32_t> new_vertices_;                     // the step's ends and common neighbours
};

std::uint32_t HistoryBuilder::add_life(Level q, std::uint32_t step, std::size_t size) {
    const auto life = checked_count(history_.q.size(), "lives", kNoId - 1);
    history_.q.push_back(q);
    history_.birth_step.push_back(step);
    history_.death_step.push_back(static_cast<std::uint32_t>(history_.step_weights.size()));  // until it dies
    history_.size.push_back(checked_count(size, "vertices"));
    return life;
}

// The life's children and gained vertices have been appended: its offsets close them.
void HistoryBuilder::close_life(std::uint32_t life) {
    PersistenceHistory& h = history_;
    h.child_offsets.push_back(checked_count(h.children.size(), "merges"));
    h.gained_offsets.push_back(checked_count(h.gained.size(), "gained vertices"));
    std::uint32_t smallest = kNoId;
    if (!h.gained_by(life).empty()) smallest = h.gained_by(life).front();
    for (const std::uint32_t child : h.children_of(life)) smallest = std::min(smallest, smallest_[child]);
    smallest_.push_back(smallest);
}

// The lives born in the step take the next numbers; the vanished components that went into their
// components are their parts. A born life's gained vertices are those of its key that no part holds,
// all among the vertices of the step's new cliques (its ends and their common neighbours): each of
// those is looked up in the key and the parts, so a born life costs O(new vertices * parts * log
// size) beyond its parts, never the size of its set (but for a life without parts, a new clique).
void HistoryBuilder::add_step(std::uint32_t step, const ComponentChanges& changes, const std::uint32_t* ends,
                              std::span<const std::uint32_t> common, LiveKeys& live, const Interrupt& interrupt) {
    PersistenceHistory& h = history_;
    for (LiveKeys::Item* item : live.ended()) h.death_step[item->second.life] = step;
    const auto first_born = static_cast<std::uint32_t>(h.q.size());
    for (LiveKeys::Item* item : live.born()) item->second.life = add_life(item->first.q, step, item->first.vertices.size());

    parts_.clear();
    for (std::uint32_t i = 0; i < changes.vanished.size(); ++i) {
        const std::uint32_t into = live.appeared_item(changes.vanished_into[i]).second.life;
        if (into >= first_born) parts_.emplace_back(into, i);  // else into a key that stays alive
    }
    std::sort(parts_.begin(), parts_.end());
    if (!parts_.empty()) {
        new_vertices_.assign(common.begin(), common.end());
        for (const std::uint32_t end : {ends[0], ends[1]}) {
            new_vertices_.insert(std::lower_bound(new_vertices_.begin(), new_vertices_.end(), end), end);
        }
        new_vertices_.erase(std::unique(new_vertices_.begin(), new_vertices_.end()), new_vertices_.end());
    }
    const auto holds = [](const std::vector<std::uint32_t>& set, std::uint32_t v) {
        return std::binary_search(set.begin(), set.end(), v);
    };
    auto part = parts_.begin();
    for (LiveKeys::Item* item : live.born()) {
        const std::uint32_t life = item->second.life;
        const std::vector<std::uint32_t>& vertices = item->first.vertices;
        const auto first_part = part;
        const auto children_begin = h.children.end() - h.children.begin();
        for (; part != parts_.end() && part->first == life; ++part) h.children.push_back(live.vanished_item(part->second).second.life);
        // Several components of one child may go in: each child once, ascending.
        std::sort(h.children.begin() + children_begin, h.children.end());
        h.children.erase(std::unique(h.children.begin() + children_begin, h.children.end()), h.children.end());
        if (first_part == part) {
            h.gained.insert(h.gained.end(), vertices.begin(), vertices.end());
        } else {
            for (const std::uint32_t v : new_vertices_) {
                if (holds(vertices, v) &&
                    std::none_of(first_part, part, [&](const auto& p) { return holds(changes.vanished[p.second].vertices, v); }))
                    h.gained.push_back(v);
            }
        }
        close_life(life);
        interrupt.tick();
    }
    for (const ComponentKey& key : changes.lasting) {
        const std::uint32_t life = add_life(key.q, step, key.vertices.size());
        h.gained.insert(h.gained.end(), key.vertices.begin(), key.vertices.end());
        close_life(life);
        interrupt.tick();
    }
    for (LiveKeys::Item* item : live.ended()) live.release(*item);
}

// Lives sorted by death step (a counting sort, stable, so births stay ascending), then within equal
// death and birth by q and smallest vertex; lives alike in all four by their vertex sets, read out.
std::vector<std::uint32_t> canonical_order(const PersistenceHistory& h, const std::vector<std::uint32_t>& smallest,
                                           const Interrupt& interrupt) {
    const std::uint32_t lives = h.life_count();
    std::vector<std::uint32_t> starts(std::size_t{h.step_count()} + 2, 0);
    for (const std::uint32_t death : h.death_step) ++starts[death + 1];
    for (std::size_t s = 1; s < starts.size(); ++s) starts[s] += starts[s - 1];
    std::vector<std::uint32_t> order(lives);
    for (std::uint32_t life = 0; life < lives; ++life) order[starts[h.death_step[life]]++] = life;

    LifeVertices reader(h);
    std::vector<std::vector<std::uint32_t>> tied_sets;
    const auto alike = [&](std::uint32_t a, std::uint32_t b) {
        return h.death_step[a] == h.death_step[b] && h.birth_step[a] == h.birth_step[b];
    };
    for (auto run = order.begin(); run != order.end();) {
        auto run_end = run + 1;
        while (run_end != order.end() && alike(*run, *run_end)) ++run_end;
        std::sort(run, run_end, [&](std::uint32_t a, std::uint32_t b) {
            return std::tie(h.q[a], smallest[a], a) < std::tie(h.q[b], smallest[b], b);
        });
        for (auto tie = run; tie != run_end;) {
            auto tie_end = tie + 1;
            while (tie_end != run_end && h.q[*tie_end] == h.q[*tie] && smallest[*tie_end] == smallest[*tie]) ++tie_end;
            if (tie_end - tie > 1) {
                tied_sets.clear();
                std::vector<std::uint32_t> positions;
                for (auto it = tie; it != tie_end; ++it) {
                    const std::span<const std::uint32_t> vertices = reader.dense(*it);
                    tied_sets.emplace_back(vertices.begin(), vertices.end());
                    positions.push_back(static_cast<std::uint32_t>(positions.size()));
                }
                std::sort(positions.begin(), positions.end(),
                          [&](std::uint32_t a, std::uint32_t b) { return tied_sets[a] < tied_sets[b]; });
                std::vector<std::uint32_t> lives_in_tie(tie, tie_end);
                for (std::size_t k = 0; k < positions.size(); ++k) tie[static_cast<std::ptrdiff_t>(k)] = lives_in_tie[positions[k]];
            }
            tie = tie_end;
        }
        run = run_end;
        interrupt.tick();
    }
    return order;
}

// The history with its lives in `order`, children renumbered (and listed ascending again).
PersistenceHistory reordered(PersistenceHistory&& h, const std::vector<std::uint32_t>& order, const Interrupt& interrupt) {
    PersistenceHistory out;
    out.step_weights = std::move(h.step_weights);
    out.labels = std::move(h.labels);
    const std::size_t lives = order.size();
    std::vector<std::uint32_t> position(lives);
    for (std::uint32_t p = 0; p < lives; ++p) position[order[p]] = p;
    out.q.reserve(lives);
    out.birth_step.reserve(lives);
    out.death_step.reserve(lives);
    out.size.reserve(lives);
    out.child_offsets.reserve(lives + 1);
    out.gained_offsets.reserve(lives + 1);
    out.children.reserve(h.children.size());
    out.gained.reserve(h.gained.size());
    for (const std::uint32_t life : order) {
        out.q.push_back(h.q[life]);
        out.birth_step.push_back(h.birth_step[life]);
        out.death_step.push_back(h.death_step[life]);
        out.size.push_back(h.size[life]);
        const auto first = out.children.end() - out.children.begin();
        for (const std::uint32_t child : h.children_of(life)) out.children.push_back(position[child]);
        std::sort(out.children.begin() + first, out.children.end());
        out.child_offsets.push_back(static_cast<std::uint32_t>(out.children.size()));
        const std::span<const std::uint32_t> gained = h.gained_by(life);
        out.gained.insert(out.gained.end(), gained.begin(), gained.end());
        out.gained_offsets.push_back(static_cast<std::uint32_t>(out.gained.size()));
        interrupt.tick();
    }
    return out;
}

// Lives by the node of the centred interval tree that holds their steps (see the header).
void index_lives_by_step(PersistenceHistory& h, const Interrupt& interrupt) {
    const std::uint32_t positions = std::bit_ceil(h.step_count() + 1);  // steps are fewer than 2^31
    const auto node_of = [&](std::uint32_t life) {
        const std::uint32_t before = h.birth_step[life], last = h.death_step[life];  // positions before+1 .. last
        const int k = static_cast<int>(std::bit_width(before ^ last)) - 1;
        return (last >> k) << k;
    };
    h.alive_offsets.assign(std::size_t{positions} + 1, 0);
    for (std::uint32_t life = 0; life < h.life_count(); ++life) ++h.alive_offsets[node_of(life) + 1];
    for (std::size_t c = 1; c < h.alive_offsets.size(); ++c) h.alive_offsets[c] += h.alive_offsets[c - 1];
    h.alive_by_birth.resize(h.life_count());
    std::vector<std::uint32_t> next(h.alive_offsets.begin(), h.alive_offsets.end() - 1);
    for (std::uint32_t life = 0; life < h.life_count(); ++life) h.alive_by_birth[next[node_of(life)]++] = life;
    h.alive_by_death = h.alive_by_birth;
    for (std::size_t c = 0; c + 1 < h.alive_offsets.size(); ++c) {
        const auto begin = static_cast<std::ptrdiff_t>(h.alive_offsets[c]);
        const auto end = static_cast<std::ptrdiff_t>(h.alive_offsets[c + 1]);
        if (end - begin < 2) continue;
        std::sort(h.alive_by_birth.begin() + begin, h.alive_by_birth.begin() + end, [&](std::uint32_t a, std::uint32_t b) {
            return std::tie(h.q[a], h.birth_step[a], a) < std::tie(h.q[b], h.birth_step[b], b);
        });
        std::sort(h.alive_by_death.begin() + begin, h.alive_by_death.begin() + end, [&](std::uint32_t a, std::uint32_t b) {
            return std::tie(h.q[a], h.death_step[b], a) < std::tie(h.q[b], h.death_step[a], b);
        });
        interrupt.tick();
    }
}

}  // namespace

PersistenceHistory calculate_persistence_history(std::vector<WeightedEdge> edges, CliqueBound max_q,
                                                 const Interrupt& interrupt) {
    EdgeFiltration filtration = edge_filtration(std::move(edges));
    PersistenceHistory built;
    built.step_weights = filtration.weights;
    HistoryBuilder builder(built);
    LiveKeys live;
    follow_lives(filtration, max_q, live, interrupt,
                 [&](std::uint32_t step, const ComponentChanges& changes, const GrowingCliqueComplex& complex) {
                     builder.add_step(step, changes, &filtration.endpoints.ends[2 * std::size_t{step}],
                                      complex.last_common_neighbours(), live, interrupt);
                 });
    built.labels = std::move(filtration.endpoints.labels);
    const std::vector<std::uint32_t> order = canonical_order(built, builder.smallest_vertices(), interrupt);
    PersistenceHistory history = reordered(std::move(built), order, interrupt);
    index_lives_by_step(history, interrupt);
    return history;
}

}  // namespace facetry

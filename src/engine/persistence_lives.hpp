// The persistence of weighted edges as a Python object: the core's compact history of the lives, kept
// whole, with numpy views of its arrays and the read-outs that expand lives on request.
#pragma once

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/persistence_history.hpp"

namespace facetry::engine {

// One object per persistence() call; immutable once built, so its views stay valid as long as it
// lives (each view keeps it alive).
class PersistenceLives {
public:
    explicit PersistenceLives(PersistenceHistory&& history);
    PersistenceLives(const PersistenceLives&) = delete;
    PersistenceLives& operator=(const PersistenceLives&) = delete;

    const PersistenceHistory& history() const { return history_; }
    // The gained vertices as labels (the caller's ids), and per life whether it survives the last step.
    const std::vector<Vertex>& gained_labels() const { return gained_labels_; }
    const std::vector<std::uint8_t>& survives() const { return survives_; }

    // A life's vertices as labels, ascending: O(its size log its size) through the merges.
    nanobind::object vertices(std::int64_t life);
    // The lives' vertex sets as compressed rows (offsets int64, vertices uint32), each ascending, with
    // the interpreter lock released: the sum of their sizes, times log.
    nanobind::tuple vertices_of(nanobind::handle lives) const;
    // The lives of level q present after every edge of weight <= weight, ascending (int64).
    nanobind::object alive_at(double weight, std::int64_t q) const;

private:
    std::uint32_t checked_life(std::int64_t life) const;

    PersistenceHistory history_;
    std::vector<Vertex> gained_labels_;
    std::vector<std::uint8_t> survives_;
    std::optional<LifeVertices> reader_;  // for vertices(), made on first use; the lock guards it
};

}  // namespace facetry::engine

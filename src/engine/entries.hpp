// The engine's Python-callable functions; their docstrings are in module.cpp.
#pragma once

#include <nanobind/nanobind.h>

#include <memory>

#include "engine/persistence_lives.hpp"

namespace facetry::engine {

nanobind::tuple simplex_components(nanobind::handle offsets, nanobind::handle vertices);
nanobind::tuple graph_components(nanobind::handle edges, nanobind::handle max_q);
nanobind::tuple shared_vertex_pairs(nanobind::handle offsets, nanobind::handle vertices, nanobind::handle s);
nanobind::tuple line_graph_paths(nanobind::handle n, nanobind::handle first, nanobind::handle second, bool betweenness);
nanobind::tuple incidence_paths(nanobind::handle offsets, nanobind::handle vertices);
nanobind::object line_graph_distances(nanobind::handle n, nanobind::handle first, nanobind::handle second, nanobind::handle source);
std::unique_ptr<PersistenceLives> persistence(nanobind::handle edges, nanobind::handle weights, nanobind::handle max_q);

}  // namespace facetry::engine

// The engine's arguments: numpy arrays (or anything numpy.asarray takes) of any integer dtype, any
// strides, converted to the core's 32-bit values with range checks.
//
// Errors: a non-integer dtype (weights: neither integers nor floats), a wrong number of dimensions or a
// wrong shape, and offsets that do not run from 0 up to the number of vertices, are ValueError; a vertex
// or max_q outside 0..4294967295 is OverflowError, an index outside 0 .. count - 1 IndexError. A
// value's message names its position.
#pragma once

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

#include <cstdint>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry::engine {

using AnyArray = nanobind::ndarray<nanobind::ro, nanobind::device::cpu>;

// `object` as a CPU array: itself when it exports one, else numpy.asarray(object). Needs the
// interpreter lock. `name` is the parameter's and `holding` what its elements must be ("integers"),
// for messages.
AnyArray as_array(nanobind::handle object, const char* name, const char* holding = "integers");

// The reads below touch only the arrays' memory, so they run with the interpreter lock released; the
// caller keeps the arrays alive.
std::vector<std::int64_t> read_offsets(const AnyArray& offsets, std::size_t vertex_count, const Interrupt& interrupt);
std::vector<Vertex> read_vertices(const AnyArray& vertices, const char* name, const Interrupt& interrupt);
std::vector<Edge> read_edges(const AnyArray& edges, const Interrupt& interrupt);
// One weight per edge, of any integer or float dtype (float16 excepted), as doubles: a float64 bit for
// bit, an integer rounded to the nearest double.
std::vector<double> read_weights(const AnyArray& weights, std::size_t edge_count, const Interrupt& interrupt);
// Indices of lives, of any integer dtype, each in 0 .. count - 1 for `count` lives.
std::vector<std::uint32_t> read_life_indices(const AnyArray& indices, const char* name, std::uint32_t count,
                                             const Interrupt& interrupt);

// None or an integer (anything with __index__) in 0..4294967295. Needs the interpreter lock.
CliqueBound read_max_q(nanobind::handle max_q);

}  // namespace facetry::engine

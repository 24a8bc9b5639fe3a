#include "engine/input_arrays.hpp"

#include <nanobind/stl/string.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/imported_once.hpp"

namespace facetry::engine {

namespace nb = nanobind;

namespace {

constexpr std::uint64_t kLargestVertex = std::numeric_limits<Vertex>::max();

std::string dtype_name(nb::dlpack::dtype type) {
    using Code = nb::dlpack::dtype_code;
    const char* kind = nullptr;
    switch (static_cast<Code>(type.code)) {
        case Code::Int: kind = "int"; break;
        case Code::UInt: kind = "uint"; break;
        case Code::Float: kind = "float"; break;
        case Code::Complex: kind = "complex"; break;
        case Code::Bool: return "bool";
        default: return "an array element type of DLPack code " + std::to_string(type.code);
    }
    std::string name = kind + std::to_string(type.bits);
    if (type.lanes != 1) name += " x" + std::to_string(type.lanes);
    return name;
}

std::string shape_of(const AnyArray& array) {
    std::string shape = "(";
    for (std::size_t i = 0; i < array.ndim(); ++i) {
        if (i > 0) shape += ", ";
        shape += std::to_string(array.shape(i));
    }
    return shape + (array.ndim() == 1 ? ",)" : ")");
}

// The step between neighbours along `dimension`, in elements.
std::int64_t stride(const AnyArray& array, std::size_t dimension) {
    if (array.stride_ptr() != nullptr) return array.stride(dimension);
    std::int64_t elements = 1;  // no strides exported: C order
    for (std::size_t d = dimension + 1; d < array.ndim(); ++d) elements *= static_cast<std::int64_t>(array.shape(d));
    return elements;
}

template <class T, class Take>
void walk(const AnyArray& array, Take& take, const Interrupt& interrupt) {
    const T* data = static_cast<const T*>(array.data());
    const std::size_t rows = array.shape(0), columns = array.ndim() == 2 ? array.shape(1) : 1;
    const std::int64_t row_stride = stride(array, 0), column_stride = array.ndim() == 2 ? stride(array, 1) : 0;
    for (std::size_t i = 0; i < rows; ++i) {
        const T* row = data + static_cast<std::ptrdiff_t>(static_cast<std::int64_t>(i) * row_stride);
        for (std::size_t j = 0; j < columns; ++j)
            take(i, j, row[static_cast<std::ptrdiff_t>(static_cast<std::int64_t>(j) * column_stride)]);
        interrupt.tick();
    }
}

// Calls take(i, j, value) for every element of a one- or two-dimensional integer array in C order, the
// value as the array's own integer type, and returns true; false for any other dtype.
template <class Take>
bool walk_integers(const AnyArray& array, Take& take, const Interrupt& interrupt) {
    using Code = nb::dlpack::dtype_code;
    const nb::dlpack::dtype type = array.dtype();
    const bool is_signed = type.code == static_cast<std::uint8_t>(Code::Int);
    if (type.lanes != 1 || !(is_signed || type.code == static_cast<std::uint8_t>(Code::UInt))) return false;
    switch (type.bits) {
        case 8: is_signed ? walk<std::int8_t>(array, take, interrupt) : walk<std::uint8_t>(array, take, interrupt); return true;
        case 16: is_signed ? walk<std::int16_t>(array, take, interrupt) : walk<std::uint16_t>(array, take, interrupt); return true;
        case 32: is_signed ? walk<std::int32_t>(array, take, interrupt) : walk<std::uint32_t>(array, take, interrupt); return true;
        case 64: is_signed ? walk<std::int64_t>(array, take, interrupt) : walk<std::uint64_t>(array, take, interrupt); return true;
        default: return false;
    }
}

// As walk_integers, for an integer array only; any other dtype of a non-empty array is ValueError.
template <class Take>
void for_each_integer(const AnyArray& array, const char* name, Take&& take, const Interrupt& interrupt) {
    if (array.size() == 0) return;  // numpy.asarray([]) is float64: an empty array needs no integer dtype
    if (!walk_integers(array, take, interrupt))
        throw std::invalid_argument(std::string(name) + " must hold integers, got " + dtype_name(array.dtype()));
}

void require_dimensions(const AnyArray& array, const char* name, std::size_t dimensions, const char* shape) {
    if (array.ndim() != dimensions)
        throw std::invalid_argument(std::string(name) + " must have shape " + shape + ", got " + shape_of(array));
}

template <class Integer>
bool negative(Integer value) {
    if constexpr (std::is_signed_v<Integer>) {
        return value < 0;
    } else {
        return false;
    }
}

// A vertex value in 0..4294967295.
template <class Integer>
bool is_vertex(Integer value) {
    return !negative(value) && static_cast<std::uint64_t>(value) <= kLargestVertex;
}

}  // namespace

AnyArray as_array(nb::handle object, const char* name, const char* holding) {
    AnyArray array;
    if (nb::try_cast(object, array)) return array;
    static nb::handle numpy_slot;
    nb::object converted = imported_once(numpy_slot, "numpy").attr("asarray")(object);
    if (nb::try_cast(converted, array)) return array;
    // Not exported: a byte order other than the machine's, which a copy mends, or objects (integers
    // beyond 64 bits) or strings, which stay as they are.
    const nb::object dtype = converted.attr("dtype");
    converted = converted.attr("astype")(dtype.attr("newbyteorder")("="));
    if (nb::try_cast(converted, array)) return array;
    throw std::invalid_argument(std::string(name) + " must hold " + holding + ", got " + nb::cast<std::string>(dtype.attr("name")));
}

std::vector<std::int64_t> read_offsets(const AnyArray& offsets, std::size_t vertex_count, const Interrupt& interrupt) {
    require_dimensions(offsets, "offsets", 1, "(n + 1,)");
    if (offsets.shape(0) == 0)
        throw std::invalid_argument("offsets must hold n + 1 entries for n simplices, starting with 0; got none");
    std::vector<std::int64_t> read(offsets.shape(0));
    for_each_integer(offsets, "offsets", [&](std::size_t i, std::size_t, auto value) {
        const bool fits = !negative(value) && static_cast<std::uint64_t>(value) <= vertex_count;
        const std::int64_t previous = i == 0 ? 0 : read[i - 1];
        if (!fits || static_cast<std::int64_t>(value) < previous) {
            throw std::invalid_argument("offsets must rise from 0 to len(vertices) = " + std::to_string(vertex_count) +
                                        " without decreasing; offsets[" + std::to_string(i) + "] is " + std::to_string(value) +
                                        (i == 0 ? "" : " after " + std::to_string(previous)));
        }
        if (i == 0 && value != 0) throw std::invalid_argument("offsets must start with 0, got " + std::to_string(value));
        read[i] = static_cast<std::int64_t>(value);
    }, interrupt);
    if (static_cast<std::uint64_t>(read.back()) != vertex_count) {
        throw std::invalid_argument("offsets must end with len(vertices) = " + std::to_string(vertex_count) + ", got " +
                                    std::to_string(read.back()));
    }
    return read;
}

std::vector<Vertex> read_vertices(const AnyArray& vertices, const char* name, const Interrupt& interrupt) {
    require_dimensions(vertices, name, 1, "(k,)");
    std::vector<Vertex> read(vertices.shape(0));
    for_each_integer(vertices, name, [&](std::size_t i, std::size_t, auto value) {
        if (!is_vertex(value)) {
            throw std::overflow_error(std::string(name) + "[" + std::to_string(i) + "] = " + std::to_string(value) +
                                      " is not a vertex: vertices are 0 to 4294967295");
        }
        read[i] = static_cast<Vertex>(value);
    }, interrupt);
    return read;
}

std::vector<Edge> read_edges(const AnyArray& edges, const Interrupt& interrupt) {
    if (edges.ndim() != 2 || edges.shape(1) != 2)
        throw std::invalid_argument("edges must have shape (m, 2), got " + shape_of(edges));
    std::vector<Edge> read(edges.shape(0));
    for_each_integer(edges, "edges", [&](std::size_t i, std::size_t j, auto value) {
        if (!is_vertex(value)) {
            throw std::overflow_error("edges[" + std::to_string(i) + ", " + std::to_string(j) + "] = " + std::to_string(value) +
                                      " is not a vertex: vertices are 0 to 4294967295");
        }
        (j == 0 ? read[i].u : read[i].v) = static_cast<Vertex>(value);
    }, interrupt);
    return read;
}

std::vector<double> read_weights(const AnyArray& weights, std::size_t edge_count, const Interrupt& interrupt) {
    if (weights.ndim() != 1 || weights.shape(0) != edge_count) {
        throw std::invalid_argument("weights must have shape (m,) for m = " + std::to_string(edge_count) +
                                    " edges, got " + shape_of(weights));
    }
    std::vector<double> read(edge_count);
    if (edge_count == 0) return read;
    auto take = [&](std::size_t i, std::size_t, auto value) { read[i] = static_cast<double>(value); };
    const nb::dlpack::dtype type = weights.dtype();
    const bool is_float = type.lanes == 1 && type.code == static_cast<std::uint8_t>(nb::dlpack::dtype_code::Float);
    if (is_float && type.bits == 64) {
        walk<double>(weights, take, interrupt);
    } else if (is_float && type.bits == 32) {
        walk<float>(weights, take, interrupt);
    } else if (!walk_integers(weights, take, interrupt)) {
        throw std::invalid_argument("weights must hold real numbers (integers, float32 or float64), got " + dtype_name(type));
    }
    return read;
}

std::vector<std::uint32_t> read_life_indices(const AnyArray& indices, const char* name, std::uint32_t count,
                                             const Interrupt& interrupt) {
    require_dimensions(indices, name, 1, "(n,)");
    std::vector<std::uint32_t> read(indices.shape(0));
    for_each_integer(indices, name, [&](std::size_t i, std::size_t, auto value) {
        if (negative(value) || static_cast<std::uint64_t>(value) >= count) {
            throw std::out_of_range(std::string(name) + "[" + std::to_string(i) + "] = " + std::to_string(value) +
                                    " is out of range for " + std::to_string(count) + " lives");
        }
        read[i] = static_cast<std::uint32_t>(value);
    }, interrupt);
    return read;
}

CliqueBound read_max_q(nb::handle max_q) {
    if (max_q.is_none()) return std::nullopt;
    static nb::handle operator_slot;
    const nb::object index = imported_once(operator_slot, "operator").attr("index")(max_q);
    std::int64_t value = -1;
    if (!nb::try_cast(index, value) || value < 0 || static_cast<std::uint64_t>(value) > kLargestVertex) {
        throw std::overflow_error("max_q must be None or an integer from 0 to 4294967295, got " +
                                  std::string(nb::repr(max_q).c_str()));
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace facetry::engine

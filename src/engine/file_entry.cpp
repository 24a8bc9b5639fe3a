// Reads the bytes of a file through the buffer protocol, parses them with the interpreter lock
// released, and hands the rows to numpy.
#include "engine/file_entry.hpp"

#include <nanobind/stl/string.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/file_rows.hpp"
#include "engine/output_arrays.hpp"
#include "engine/sigint_watch.hpp"
#include "lib/thread_failures.hpp"

namespace facetry::engine {

namespace nb = nanobind;

namespace {

// A bytes-like object's memory, held (and a bytearray kept from resizing) for the handle's life.
class HeldBuffer {
public:
    explicit HeldBuffer(nb::handle object) {
        if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) throw nb::python_error();
    }
    ~HeldBuffer() { PyBuffer_Release(&view_); }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;

    std::string_view bytes() const { return {static_cast<const char*>(view_.buf), static_cast<std::size_t>(view_.len)}; }

private:
    Py_buffer view_{};
};

RowKind row_kind(nb::handle kind) {
    const std::string name = nb::cast<std::string>(kind);
    if (name == "edges") return RowKind::edges;
    if (name == "weighted edges") return RowKind::weighted_edges;
    if (name == "simplices") return RowKind::simplices;
    if (name == "timed simplices") return RowKind::timed_simplices;
    throw std::invalid_argument("kind must be 'edges', 'weighted edges', 'simplices' or 'timed simplices', got " +
                                std::string(nb::repr(kind).c_str()));
}

// None, " " for runs of whitespace, or one character other than '#', '"' and a line end.
std::optional<Separator> separator_of(nb::handle separator, std::string& bytes) {
    if (separator.is_none()) return std::nullopt;
    if (nb::isinstance<nb::str>(separator) && nb::len(separator) == 1) {
        bytes = nb::cast<std::string>(separator);
        if (bytes == " ") return Separator{};
        if (bytes != "#" && bytes != "\"" && bytes != "\n" && bytes != "\r") return Separator{false, bytes};
    }
    throw std::invalid_argument("separator must be None, ' ' or one character other than '#', '\"' and a line end, got " +
                                std::string(nb::repr(separator).c_str()));
}

nb::object optional_array(std::vector<std::int64_t>&& values, bool present) {
    return present ? to_numpy(std::move(values)) : nb::none();
}

}  // namespace

nb::object read_rows(nb::handle data, nb::handle kind_object, nb::handle separator_object) {
    prepare_thread_for_failures();
    const RowKind kind = row_kind(kind_object);
    std::string separator_bytes;
    const std::optional<Separator> separator = separator_of(separator_object, separator_bytes);
    const HeldBuffer buffer(data);
    SigintWatch watch;
    std::optional<FileRows> rows;
    {
        const nb::gil_scoped_release unlocked;
        rows = read_file_rows(buffer.bytes(), kind, separator, watch.interrupt());
    }
    watch.finish();
    if (!rows) return nb::none();
    LabelIds& labels = rows->labels;
    nb::object table = labels.is_text ? nb::object(nb::bytes(labels.text.data(), labels.text.size()))
                                      : to_numpy(std::move(labels.integers));
    nb::object weights = nb::none();
    if (kind == RowKind::weighted_edges) {
        nb::object kinds = nb::none();
        if (!rows->weight_kinds.empty()) {
            std::vector<std::uint8_t> codes(rows->weight_kinds.size());
            for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<std::uint8_t>(rows->weight_kinds[i]);
            kinds = to_numpy(std::move(codes));
        }
        const bool integers = !rows->integer_weights.empty() || rows->real_weights.empty();
        const bool reals = !rows->real_weights.empty();
        weights = nb::make_tuple(kinds, optional_array(std::move(rows->integer_weights), integers),
                                 reals ? to_numpy(std::move(rows->real_weights)) : nb::none());
    }
    const bool simplices = kind == RowKind::simplices || kind == RowKind::timed_simplices;
    return nb::make_tuple(optional_array(std::move(rows->offsets), simplices), to_numpy(std::move(labels.ids)), table,
                          rows->integer_text, weights, nb::bytes(rows->odd_numbers.data(), rows->odd_numbers.size()));
}

}  // namespace facetry::engine

// The rows of the command's text files: edges `u v [w ...]`, weighted edges `u v w [...]`, simplices
// `v1 v2 ...` and timed simplices `t v1 v2 ...`, one a line, read by the rules of
// facetry_analysis.readers (its docstring has them) into dense ids and the tables of their labels
// and weights.
//
// This reader only accepts what that reader accepts, and reads it the same: every file it cannot
// vouch for (a malformed line, bytes that are no UTF-8 text, a NUL byte) it refuses, and the Python
// reader reads that file again to word its message. Cost: linear in the file's bytes, plus the labels'
// ids (label_ids.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/label_ids.hpp"
#include "engine/text_fields.hpp"
#include "lib/interrupt.hpp"

namespace facetry::engine {

enum class RowKind { edges, weighted_edges, simplices, timed_simplices };

struct FileRows {
    // Simplices: row i holds ids[offsets[i] : offsets[i + 1]], its distinct ids ascending. Edges:
    // offsets is empty and row i is ids[2 i], ids[2 i + 1].
    std::vector<std::int64_t> offsets;
    LabelIds labels;
    // Every label is written as an integer, some beyond 64 bits: the labels are text, for Python to
    // read as ints.
    bool integer_text = false;
    // Weighted edges: each row's weight, as read_number read it; the integers and reals of the other
    // rows are 0.
    std::vector<NumberKind> weight_kinds;
    std::vector<std::int64_t> integer_weights;
    std::vector<double> real_weights;
    // The numbers read_number left to Python, in row order, joined by '\n': the weights of kind odd,
    // or for unweighted edges the third fields, which must be numbers.
    std::string odd_numbers;
};

// `separator`: absent to tell it from the file (commas when a line holds one outside its comment and
// quoted fields, else runs of whitespace). Empty when the file is refused.
std::optional<FileRows> read_file_rows(std::string_view bytes, RowKind kind, std::optional<Separator> separator,
                                       const Interrupt& interrupt);

}  // namespace facetry::engine
